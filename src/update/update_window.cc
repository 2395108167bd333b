#include "update/update_window.h"

#include "startup/program.h"

namespace update {

frm보험약품갱신::frm보험약품갱신(startup::Program& program) : program_(program) {}
frm보험약품갱신::~frm보험약품갱신() = default;
void frm보험약품갱신::Show() {}
void frm보험약품갱신::OnStartClicked() {}
void frm보험약품갱신::OnCloseClicked() {}
void frm보험약품갱신::OnFullUpdateClicked(bool) {}
void frm보험약품갱신::OnKeyDown(int) {}

}  // namespace update

// 약품자료갱신: moves the delivered national price file into place, refreshes the pharmacy's price
// master and products from it, records the run and ends.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/folder_naming_ui.h"
#include "app/program_folder.h"
#include "platform/clock.h"
#include "platform/drive_map.h"
#include "platform/files.h"
#include "report/error_log.h"
#include "report/program_end.h"
#include "startup/main_sequence.h"
#include "startup/program.h"
#include "ui/console/console_ui.h"
#include "ui/console/interrupt.h"

#ifdef TX_WITH_QT
#include <QApplication>

#include "app/display_check.h"
#include "ui/qt/qt_ui.h"
#endif

namespace {

// Prints only the backup path for a run that neither completed nor failed any rows. A completed
// run without counts prints the totals and why no report was made. A run stopped after failed rows
// prints the counts line and ends there. A completed run also prints the price-cut difference or
// the stock note, and the report path.
void PrintSummary(const update::RunSummary& summary) {
  const report::PriceChanges& c = summary.changes;
  if (!c.backup.empty()) std::printf("갱신 전 백업: %s\n", c.backup.c_str());
  if (!summary.completed && summary.rows_failed == 0) return;
  if (c.dry_run) std::printf("모의 실행 (--dry-run): 약국 자료는 바뀌지 않았습니다. ");
  if (summary.completed && !c.counted) {  // no counts of 0 where none could be made
    std::printf("약가 마스터 %lld건 기록, 상품 %lld건 추가, 변경 건수는 세지 못했습니다\n",
                static_cast<long long>(summary.master_rows),
                static_cast<long long>(summary.products_added));
    std::printf("변동 보고서 없음: %s\n", summary.report_error.c_str());
    return;
  }
  std::printf(
      "약가 마스터 %lld건 기록, 상품 %lld건 변경 (인상 %lld, 인하 %lld, 기타 %lld), "
      "%lld건 추가, 변동없음 %lld건",
      static_cast<long long>(summary.master_rows), static_cast<long long>(c.changed()),
      static_cast<long long>(c.raised), static_cast<long long>(c.cut),
      static_cast<long long>(c.other),
      static_cast<long long>(summary.completed ? c.added : summary.products_added),  // whole notice
      static_cast<long long>(c.unchanged));
  if (summary.rows_failed > 0) {
    std::printf(", 오류 %lld건 (Error.LOG)", static_cast<long long>(summary.rows_failed));
  }
  std::printf("\n");
  if (!summary.completed) return;
  if (c.stock_known) {
    std::printf("약가 인하 차액 합계 %s원 (현재고 기준)\n",
                report::MoneyText(c.cut_difference).c_str());
  } else {
    std::printf("%s\n", c.stock_note.c_str());
  }
  if (!c.workbook.empty()) std::printf("변동 보고서: %s\n", c.workbook.c_str());
  if (!summary.report_error.empty()) {
    std::printf("변동 보고서 없음: %s\n", summary.report_error.c_str());
  }
}

// Runs the program with `ui` as its front end; the error log is made here, once.
int Run(startup::Program& program, ui::Ui& front_end, const std::string& timings_file) {
  // program keeps pointers to ui and error_log, which live only until Run returns.
  app::FolderNamingUi ui(front_end, program.drives);
  program.ui = &ui;
  // The record box shows the record as Error.LOG keeps it.
  report::ErrorLog error_log(program.Host(program.program_folder + "\\Error.LOG"), &front_end,
                             program.clock);
  program.errors = &error_log;
  int status;
  try {
    // A ProgramEnd thrown anywhere in the run ends it with that exception's status; the summary
    // and timings below are still written.
    status = startup::Main(program);
  } catch (const report::ProgramEnd& end) {
    status = end.status;
  }
  PrintSummary(program.summary);
  // A failed timings write is only reported; the exit status stays that of the run.
  if (!timings_file.empty() && !program.timings.WriteTable(timings_file)) {
    std::fprintf(stderr, "Cannot write the timings to %s\n", timings_file.c_str());
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  app::CommandLine line;
  std::string error;
  // Bad arguments print the message and the usage to stderr.
  if (!app::ParseCommandLine(argc, argv, &line, &error)) {
    std::fprintf(stderr, "%s\n\n%s", error.c_str(), app::Usage().c_str());
    return report::kExitFailure;
  }
  // --help wins over --version when both are given.
  if (line.help) {
    std::fputs(app::Usage().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::fputs(app::VersionText().c_str(), stdout);
    return 0;
  }

  platform::SystemClock clock;
  startup::Program program;
  program.drives = platform::DriveMap::FromEnvironment();
  program.clock = &clock;
  program.options = line.options;
  // drives must be set before this line, because ProgramFolder converts the path through them.
  program.program_folder = app::ProgramFolder(program.drives, platform::ProgramFolder(argv[0]));

#ifdef TX_WITH_QT
  // --console skips the display check, and the default choice sends the run to the terminal.
  const app::DisplayChoice display = line.console ? app::DisplayChoice{} : app::ChooseDisplay();
  if (!display.note.empty()) std::fprintf(stderr, "%s\n", display.note.c_str());
  if (display.windows) {
    // The QApplication must exist before QtUi is made, and it stays alive in this block for the
    // whole of Run.
    QApplication application(argc, argv);
    ui::QtUi qt_ui(program.options);
    return Run(program, qt_ui, line.timings_file);
  }
#endif
  // The interrupt handler is installed only for the terminal front end.
  ui::InstallInterruptHandler(report::kExitCancelled, report::kExitFailure);
  ui::ConsoleUi console_ui(program.options);
  return Run(program, console_ui, line.timings_file);
}

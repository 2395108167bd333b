/*
 * Turns an errno value into text for the user. A small table gives Korean sentences for common
 * file errors, and SystemErrorText puts the strerror text beside the sentence or returns the
 * strerror text alone.
 */
#include "platform/system_error_text.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

const char* KoreanReason(int error_number) {
  switch (error_number) {
    // EACCES and EPERM share one sentence, as do EBUSY and ETXTBSY below.
    case EACCES:
    case EPERM:
      return "권한이 없습니다";
    case EROFS:
      return "읽기 전용 파일 시스템입니다";
    case ENOENT:
      return "없습니다";
    case ENOTDIR:
      return "경로 중간에 폴더가 아닌 것이 있습니다";
    case EISDIR:
      return "폴더입니다";
    case ELOOP:
      return "링크가 끝없이 이어집니다";
    case ENOSPC:
      return "디스크에 빈 공간이 없습니다";
    case EDQUOT:
      return "디스크 사용 한도를 넘었습니다";
    case EIO:
      return "디스크 입출력 오류입니다";
    case EBUSY:
    case ETXTBSY:
      return "다른 프로그램이 사용중입니다";
    case ENAMETOOLONG:
      return "경로가 너무 깁니다";
    case EEXIST:
      return "이미 있습니다";
    default:
      // nullptr tells SystemErrorText to use the system text alone.
      return nullptr;
  }
}

}  // namespace

std::string SystemErrorText(int error_number) {
  const std::string system = std::strerror(error_number);
  const char* korean = KoreanReason(error_number);
  return korean == nullptr ? system : std::string(korean) + " (" + system + ")";
}

}  // namespace platform

#pragma once

#include <cstdint>
#include <string>

namespace config {

// The suite's settings as loaded from the system settings file by Setting_Config. Every field is a
// fixed-width text (padded with blanks to its width); consumers remove NUL characters and trim.
// The fields this program uses are named after their keys; the others are loaded for the shared
// modules only. A key name that occurs in more than one section carries its section as a prefix.
// Fields are listed in reading order.
struct Settings {
  // [설정] 디비구분 and its numeric companion: 0 Access files (embedded store), else server.
  std::string 디비구분;
  int32_t database_kind = 0;
  // [PATH]
  std::string MAIN_DATABASE;
  std::string TEMP_DATABASE;
  std::string BACKUP_DATABASE;
  std::string CONV_DATABASE;
  std::string EDI_DATABASE;  // the update-file folder, written with a trailing backslash
  std::string TRUI_PROG;
  std::string EDI송신;
  std::string EDI수신;
  std::string SCAN_PATH;
  // [범위]
  std::string 통계;
  std::string 임시;
  // [PRINTER]
  std::string PRINTER_기본;
  std::string PRINTER_봉투;
  std::string PRINTER_영수증;
  std::string PRINTER_라벨;
  std::string PRINTER_조제지시서;
  // [PRINTER_CONFIG]
  std::string PRINTER_CONFIG_영수증;
  std::string PRINTER_CONFIG_포트;
  std::string PRINTER_CONFIG_라벨용지;
  // [통신]
  std::string 모뎀포트;
  std::string 내선번호;
  std::string 지역번호;
  // [사용자]
  std::string 사용자id;
  std::string LoginPs;
  std::string PSSave;
  // [화면설정]
  std::string 입력화면;
  // [설정]
  std::string 담당자;
  std::string 약속처방;
  std::string 시간외체크;
  std::string DI;
  std::string 자료전송방법;
  std::string 사용기한;
  std::string ATC;
  std::string 입력모드;
  std::string 약품사용;
  std::string 출력방법;
  std::string 보험확인범위;
  std::string 시간외전;
  std::string 시간외후;
  std::string 시간외토전;
  std::string 시간외토후;
  std::string 처방전스캔;
  std::string 고객검색;
  std::string 상품검색;
  std::string 보험종류선택;
  std::string 비보험위치;
  std::string 처방검색;
  std::string 영수증프린트모델;
  std::string PRINTER_봉투Type;  // [PRINTER] 봉투Type
  std::string 환자대기표설정;    // 7 wide, holds at most 6 characters
  // [ODBC]
  std::string DATABASE;
  std::string DB_DRIVER;
  std::string DSN_Name;
  std::string PSW;
  std::string Server_Name;
  std::string Uid;
  std::string CURSOR;
  // [설정]
  std::string 종별발행기관설정;  // 7 wide, holds at most 6 characters
  std::string 메세지_영수증;     // [메세지] 영수증
  std::string 조제복약포커스;
  std::string NETWORK;  // [ODBC] NETWORK
  std::string 봉투금액;
  std::string 봉투금액적용일;
  std::string 약품출력;
  std::string 발행기관별설정;
  // 약품출력 read a second time into a field of its own; the default write-back stores this
  // field's default under the key 영수증세부내역.
  std::string 약품출력_2;
  std::string zero원처방출력;  // key 0원처방출력
  std::string 임시등록;
  std::string 사후관리;
  std::string 상용투약량;
  int32_t 상용투약량_number = 0;
  std::string 자동백업방법;
  int32_t 자동백업방법_number = 0;
  std::string 자동백업요_일;
  std::string 데일리팜;
  int32_t 데일리팜_number = 0;
};

}  // namespace config

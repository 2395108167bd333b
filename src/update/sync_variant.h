#pragma once

namespace update {

// The two forms of the product synchronisation: the one that follows the embedded store's bulk
// replace, and the one that follows the server's merge. They differ in small ways that pharmacies'
// data has come to rely on; each difference is named here.
struct SyncVariant {
  // Products are numbered by the highest code of the linked product table (New코드_mdb) rather
  // than by New코드.
  bool codes_from_linked_table;
  // The status line shows "name - agency code" and the count as "총건수 ☞ …".
  bool shows_agency_code;
  // 업소명 loses NULs, and 급여구분 NULs and carriage returns, instead of being trimmed.
  bool strips_control_characters;
  // The in-use table is not written for the standard code "TARN0101".
  bool skips_tarn0101_in_use;
  // A product of the same period keeps its standard code; a future period writes 바코드2 as the
  // number 0, and past periods are written too.
  bool file_store_cascade;
  // A failed row asks whether to go on (and repairs the reference database on damage), instead of
  // rolling the run back and stopping.
  bool asks_after_failure;

  bool operator==(const SyncVariant&) const = default;

  static const SyncVariant& FileStore() {
    static const SyncVariant variant{true, true, true, true, true, true};
    return variant;
  }
  static const SyncVariant& Server() {
    static const SyncVariant variant{false, false, false, false, false, false};
    return variant;
  }
};

}  // namespace update

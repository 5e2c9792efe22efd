/*
 * Turns the tool's JSON output into Status and UpdateInfo records by pairing each known key with
 * the field that takes its value. The parser asks the current record's target about a key, and the
 * field's C++ type decides which JSON type is accepted. Unknown keys are skipped, but one known
 * key of the wrong type refuses the whole document.
 */
#include "reports/decode.h"

#include "reports/json_fields.h"

namespace dv::reports {
namespace {

// Each record lists its members once, in declaration order.

RecordTarget earningsTarget(Earnings& earnings) {
  // The lambda refers into the parent's optional, so this target is valid only until that optional
  // is reset or filled again.
  return {[&earnings](std::string_view key) {
    Lookup in(key);
    in.member("lifetime_usd", earnings.lifetime_usd);
    in.member("today_usd", earnings.today_usd);
    in.member("lifetime_micros", earnings.lifetime_micros);
    in.member("today_micros", earnings.today_micros);
    in.member("cap", earnings.cap);
    in.member("blocked", earnings.blocked);
    return in.found();
  }};
}

RecordTarget statusTarget(Status& status) {
  return {[&status](std::string_view key) {
    Lookup in(key);
    in.member("verdict", status.verdict);
    in.member("health", status.health);
    in.member("cc_version", status.cc_version);
    in.member("ad_text", status.ad_text);
    in.member("ad_url", status.ad_url);
    in.member("ad_fresh", status.ad_fresh);
    in.member("spinner_on", status.spinner_on);
    in.member("statusline_on", status.statusline_on);
    // {"earnings": 5} refuses the whole report, while {"earnings": null} is accepted and leaves
    // the field absent.
    in.member<&earningsTarget>("earnings", status.earnings);
    in.member("earnings_error", status.earnings_error);
    in.member("token_source", status.token_source);
    return in.found();
  }};
}

RecordTarget appUpdateTarget(AppUpdate& app) {
  return {[&app](std::string_view key) {
    Lookup in(key);
    in.member("current", app.current);
    in.member("latest", app.latest);
    in.member("update_available", app.update_available);
    in.member("url", app.url);
    in.member("upgrade", app.upgrade);
    return in.found();
  }};
}

RecordTarget updateInfoTarget(UpdateInfo& info) {
  return {[&info](std::string_view key) {
    Lookup in(key);
    in.member("current", info.current);
    in.member("latest", info.latest);
    in.member("update_available", info.update_available);
    in.member("method", info.method);
    // A repeated "app" key first drops the earlier record, so members of the two never mix.
    in.member<&appUpdateTarget>("app", info.app);
    return in.found();
  }};
}

}  // namespace

std::optional<Status> decodeStatus(std::string_view bytes) {
  return decodeDocument(bytes, &statusTarget);
}

std::optional<UpdateInfo> decodeUpdateInfo(std::string_view bytes) {
  return decodeDocument(bytes, &updateInfoTarget);
}

}  // namespace dv::reports

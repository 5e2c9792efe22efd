#include "reports/decode.h"

#include "reports/json_fields.h"

namespace dv::reports {
namespace {

// Each decoder reads its record's fields in declaration order. Which faulty member ends a decode
// first is therefore fixed, though no caller can tell the difference.

std::optional<Earnings> earningsFrom(const nlohmann::json& object) {
  FieldReader in(object);
  Earnings earnings;
  in.read("lifetime_usd", earnings.lifetime_usd);
  in.read("today_usd", earnings.today_usd);
  in.read("lifetime_micros", earnings.lifetime_micros);
  in.read("today_micros", earnings.today_micros);
  in.read("cap", earnings.cap);
  in.read("blocked", earnings.blocked);
  return in.finish(std::move(earnings));
}

std::optional<Status> statusFrom(const nlohmann::json& object) {
  FieldReader in(object);
  Status status;
  in.read("verdict", status.verdict);
  in.read("health", status.health);
  in.read("cc_version", status.cc_version);
  in.read("ad_text", status.ad_text);
  in.read("ad_url", status.ad_url);
  in.read("ad_fresh", status.ad_fresh);
  in.read("spinner_on", status.spinner_on);
  in.read("statusline_on", status.statusline_on);
  in.read("earnings", status.earnings, &earningsFrom);
  in.read("earnings_error", status.earnings_error);
  in.read("token_source", status.token_source);
  return in.finish(std::move(status));
}

std::optional<AppUpdate> appUpdateFrom(const nlohmann::json& object) {
  FieldReader in(object);
  AppUpdate app;
  in.read("current", app.current);
  in.read("latest", app.latest);
  in.read("update_available", app.update_available);
  in.read("url", app.url);
  in.read("upgrade", app.upgrade);
  return in.finish(std::move(app));
}

std::optional<UpdateInfo> updateInfoFrom(const nlohmann::json& object) {
  FieldReader in(object);
  UpdateInfo info;
  in.read("current", info.current);
  in.read("latest", info.latest);
  in.read("update_available", info.update_available);
  in.read("method", info.method);
  in.read("app", info.app, &appUpdateFrom);
  return in.finish(std::move(info));
}

}  // namespace

std::optional<Status> decodeStatus(std::string_view bytes) {
  return decodeDocument(bytes, &statusFrom);
}

std::optional<UpdateInfo> decodeUpdateInfo(std::string_view bytes) {
  return decodeDocument(bytes, &updateInfoFrom);
}

}  // namespace dv::reports

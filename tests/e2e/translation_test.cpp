// The application in German (LANGUAGE=de, in the C.UTF-8 locale every machine has), its
// catalogue found in the prefix it was installed in: the panel's title, the menu as the panel
// reads it over D-Bus, an alert as the window helper shows it, and --help. The tool's own words
// (its verdict and health, the ad, the amounts) stay as the tool wrote them.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "documents.h"
#include "end_to_end.h"
#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::spinUntil;

const std::string kGermanTitle = "Zavorido ($1.23 heute · $45.60)";
const std::string kGermanUpdateEntry = "⬆ Duruduze Vav aktualisieren → 0.2.0…";

std::vector<std::string> germanMenu() {
  return {
      "active · Zustand ok (disabled) ●green",
      "Token: keychain · CC 1.0.42 (disabled)",
      "---",
      kGermanUpdateEntry + " ●green",
      "---",
      "Heute: $1.23 (disabled)",
      "Insgesamt: $45.60 (disabled)",
      "---",
      "Einnahmen im Detail …",
      "Anzeigenverlauf …",
      "Einnahmen-Diagramme ▸",
      "  Täglich",
      "  Wöchentlich",
      "  Monatlich",
      "  Jährlich",
      "Status & Anmeldung …",
      "---",
      // The longer label leaves the ad's text less room: the row as a whole is capped.
      "Anzeige: Quiet_Keys 👩‍💻 mechanical keyboards for…",
      std::string(DV_SITE_NAME) + " öffnen",
      "Live-Ansicht im Terminal …",
      "---",
      "Darstellung ▸",
      "  Zavorido + heute + gesamt [x]",
      "  Nur heute [ ]",
      "  Nur gesamt [ ]",
      "  Heute · gesamt (ohne Bezeichnung) [ ]",
      "---",
      "Jetzt aktualisieren",
      "Beim Anmelden starten [ ]",
      "---",
      "Duruduze Vav beenden",
  };
}

// The lines of each alert the helper showed, in the order shown.
std::vector<std::vector<std::string>> shownAlerts(const std::string& directory) {
  std::vector<std::vector<std::string>> alerts;
  for (int i = 1;; ++i) {
    const std::optional<std::string> text = readText(directory + "/" + std::to_string(i));
    if (!text) break;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text->find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text->substr(start, end - start));
    }
    alerts.push_back(std::move(lines));
  }
  return alerts;
}

// What the executable prints on standard output with `arguments`, in `environment`.
std::string outputOf(const std::string& executable, const std::vector<std::string>& arguments,
                     std::vector<std::string> environment) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe[1], STDOUT_FILENO);
    ::close(pipe[0]);
    ::close(pipe[1]);
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    ::execve(executable.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipe[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return output;
}

class German : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (IsSkipped()) return;
    desktop.setLanguage("de");
  }

  // Records the alerts the window helper shows into the returned directory.
  std::string recordAlerts() {
    const std::string alerts = desktop.root() + "/alerts";
    std::filesystem::create_directories(alerts);
    desktop.addVariable("GTK_MODULES=" + std::string(DV_E2E_ALERT_RECORDER));
    desktop.addVariable("DV_E2E_ALERTS=" + alerts);
    return alerts;
  }
};

TEST_F(German, TheTitleAndTheMenuAreGerman) {
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::update, documents::kAppUpdate);
  ASSERT_NO_FATAL_FAILURE(launch());
  EXPECT_TRUE(panel->waitForLabel(kGermanTitle));
  EXPECT_TRUE(waitForMenu(germanMenu()));
}

TEST_F(German, TheUpdateAlertIsGerman) {
  const std::string alerts = recordAlerts();
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::update, documents::kAppUpdate);
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(waitForRow(kGermanUpdateEntry));

  ASSERT_TRUE(panel->click({kGermanUpdateEntry}));
  const std::optional<XWindow> alert = waitForWindow(app->pid(), "Duruduze Vav");
  ASSERT_TRUE(alert);
  ASSERT_TRUE(spinUntil([&] { return !shownAlerts(alerts).empty(); }));
  EXPECT_EQ(shownAlerts(alerts).front(),
            (std::vector<std::string>{
                "Duruduze Vav aktualisieren → 0.2.0",
                "Mit einer Paketverwaltung installiert? Führen Sie aus:",
                "    brew upgrade --cask duruduze-vav@beta",
                "",
                "Laden Sie andernfalls die neue Version von der Website herunter und "
                "installieren Sie sie über diese.",
                "Herunterladen",
                "Befehl kopieren",
                "Abbrechen",
            }));
  // Its buttons answer as the English ones do: the third one leaves everything as it was.
  ASSERT_TRUE(pressKeys(*alert, {"Tab", "Tab", "Return"}));
  EXPECT_TRUE(waitForNoWindow(app->pid(), "Duruduze Vav"));
  EXPECT_TRUE(desktop.browserLaunches().empty());
}

// An alert with no buttons of its own: its one button is the window helper's, from the helper's
// own reading of the catalogue.
TEST_F(German, TheNoTerminalAlertAndItsButtonAreGerman) {
  const std::string alerts = recordAlerts();
  const std::string bin = desktop.root() + "/no-terminal bin";
  ASSERT_TRUE(std::filesystem::create_directory(bin));
  desktop.setPath(bin);
  desktop.setTerminal(std::nullopt);
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(panel->waitForLabel(kGermanTitle));

  ASSERT_TRUE(panel->click({"Live-Ansicht im Terminal …"}));
  const std::optional<XWindow> alert = waitForWindow(app->pid(), "Duruduze Vav");
  ASSERT_TRUE(alert);
  ASSERT_TRUE(spinUntil([&] { return !shownAlerts(alerts).empty(); }));
  EXPECT_EQ(shownAlerts(alerts).front(),
            (std::vector<std::string>{
                "Terminal konnte nicht geöffnet werden",
                "Kein Terminal gefunden. Setzen Sie $TERMINAL auf Ihr Terminal oder installieren "
                "Sie eines, etwa xterm.",
                "OK",
            }));
  ASSERT_TRUE(pressKeys(*alert, {"Return"}));
  EXPECT_TRUE(waitForNoWindow(app->pid(), "Duruduze Vav"));
}

// A report too large for its window: its title is the application's words, the note at its end
// the window helper's.
TEST_F(German, TheReportWindowIsGerman) {
  std::string report;
  while (report.size() < 3 * (std::size_t{1} << 20)) report += "earnings line of the report\n";
  report.resize(3 * (std::size_t{1} << 20));
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::report, report);
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(panel->waitForLabel(kGermanTitle));

  ASSERT_TRUE(panel->click({"Einnahmen im Detail …"}));
  const std::optional<XWindow> window = waitForReport("Zavorido — Einnahmen");
  ASSERT_TRUE(window);
  const std::optional<std::string> text = copyAllText(*window);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("earnings line of the report\n"));
  EXPECT_TRUE(
      text->ends_with("\n— das Fenster zeigt die ersten 1 MiB dieses 3 MiB großen "
                      "Berichts\n"))
      << text->substr(text->size() - std::min<std::size_t>(text->size(), 200));
}

TEST_F(German, HelpIsGermanAndEnglishWithoutALanguage) {
  const std::string german = outputOf(desktop.executable(), {"--help"}, desktop.environment());
  EXPECT_TRUE(
      german.starts_with("Aufruf: duruduze-vav [OPTION]...\n"
                         "Zeigt Ihre glimmet-Einnahmen in der Leiste, mit den "
                         "Einzelheiten in ihrem Menü.\n"))
      << german;
  EXPECT_NE(german.find("      --help     diese Hilfe anzeigen und beenden\n"), std::string::npos)
      << german;

  Desktop english;
  const std::string plain = outputOf(english.executable(), {"--help"}, english.environment());
  EXPECT_TRUE(
      plain.starts_with("Usage: duruduze-vav [OPTION]...\n"
                        "Show your glimmet earnings in the panel, with the details in "
                        "its menu.\n"))
      << plain;
}

}  // namespace
}  // namespace dv::e2e

/*
 * Takes an opened connection file from raw bytes to a handed-over client session. The parsed
 * ConnectionFile feeds both the sign-in dialog and the arguments, but the dialog shows its values
 * collapsed and shortened while the arguments carry them in full. The sharing choices are merged
 * into the fixed arguments before the dialog is built, so that what the user reads about sharing
 * describes the list the client then gets. The answer has to pass usableCredentials before
 * fileSessionArgs uses it.
 */
#include "connect/file_session.hpp"

#include <algorithm>
#include <cstdlib>

#include "base/alert.hpp"
#include "base/text_measure.hpp"
#include "base/texts.hpp"
#include "base/utf8.hpp"
#include "connect/details.hpp"
#include "connect/file_text.hpp"
#include "launch/fixed_args.hpp"
#include "launch/handover.hpp"

namespace kestrune::connect {
namespace {

// With nothing refused the result is empty, so the heading does not appear without items under it.
std::string refusalLines(const std::vector<std::string>& refused) {
  if (refused.empty()) return "";
  std::string text = base::kRefusedHeading;
  for (const auto& item : refused) text += base::kRefusedLine + item;
  return text;
}

// Clipboard and folder give four separate sentences because each combination is worded as a whole;
// sound is mentioned just when it is off.
std::string sharedLines(const launch::Sharing& sharing, bool transferShared) {
  std::string text;
  if (sharing.clipboard && transferShared) {
    text = base::fillIn(base::kSharesFolder, launch::kTransferFolderName);
  } else if (sharing.clipboard) {
    text = base::kSharesClipboard;
  } else if (transferShared) {
    text = base::fillIn(base::kSharesOnlyFolder, launch::kTransferFolderName);
  } else {
    text = base::kSharesNothing;
  }
  if (!sharing.sound) text += base::kNoSound;
  return text;
}

// A value as one line of the dialog: its runs of spaces as one, cut in the
// middle past kShownUnits.
std::string shown(std::string_view value) {
  // Spaces are collapsed before the length is measured, so a long run of them cannot use up the
  // line. A plain 100-character value becomes its first 32 characters, the ellipsis and its last
  // 31, which makes 64 units.
  return cutWithEllipsis(collapsedSpaces(value), kShownUnits);
}

// The host is shortened before the port is joined on, so a long host cannot push the port out of
// view.
std::string shownAddress(const Endpoint& endpoint) {
  return addressText(Endpoint{shown(endpoint.host), endpoint.port});
}

// The opened file's own name, without its folder; a character that cannot be
// shown as itself (a control, a line end, a format character) shows as
// U+FFFD.
std::string shownFileName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string::npos
                                    ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
  std::string visible;
  base::forEachUtf8(name, [&visible](char32_t c) {
    // Replacement comes before shown(), which would otherwise turn a tab into an ordinary space
    // and hide that the name holds one.
    const bool hidden = c < 0x20 || (c >= 0x7F && c <= 0x9F) || base::isNewline(c);
    base::appendUtf8(visible, hidden || isFormatCharacter(c) ? base::kReplacementCharacter : c);
  });
  return shown(visible);
}

// The line break goes in front of the label, so the body has to hold its opening text already and
// does not end in an empty line.
void addLine(std::string& body, const char* label, const std::string& value) {
  body += '\n';
  body += label;
  body += value;
}

// Looks at the finished argument list rather than the file's wishes, so the dialog's sentence
// about the folder follows what is passed on.
bool hasDrive(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& arg) { return arg.starts_with("/drive:"); });
}

}  // namespace

std::string addressText(const Endpoint& endpoint) {
  // A colon in the host is taken as the sign of IPv6; brackets keep its colons apart from the
  // port's, as in "[fe80::1]:3389".
  const bool ipv6 = endpoint.host.find(':') != std::string::npos;
  const std::string host = ipv6 ? "[" + endpoint.host + "]" : endpoint.host;
  return host + ":" + std::to_string(endpoint.port);
}

common::LoginDialog loginDialogFor(const ConnectionFile& file, const std::string& openedPath,
                                   bool transferShared) {
  std::string body = base::kFileDialogIntro;
  // Together with the break that addLine puts first, this leaves a blank line between the
  // introduction and the values.
  body += '\n';
  addLine(body, base::kFileDialogFile, shownFileName(openedPath));
  if (file.computer) addLine(body, base::kFileDialogComputer, shownAddress(*file.computer));
  if (!file.domain.empty()) addLine(body, base::kFileDialogDomain, shown(file.domain));
  if (file.gateway) addLine(body, base::kFileDialogGateway, shownAddress(file.gateway->address));
  if (const auto& program = file.program) {
    // A named program takes two lines, its name and then its path, so that the name cannot stand
    // in for what is run. Without a name the program itself fills the first line and the path line
    // is left out.
    const bool named = !program->name.empty();
    addLine(body, base::kFileDialogProgram, shown(named ? program->name : program->program));
    if (named) addLine(body, base::kFileDialogProgramPath, shown(program->program));
    if (!program->command.empty()) {
      addLine(body, base::kFileDialogCommandLine, shown(program->command));
    }
  }
  body += refusalLines(file.refused) + sharedLines(file.sharing, transferShared);
  return {base::kAlertTitle, base::displayable(body), file.username};
}

// Both values must be non-empty, although fileSessionArgs could leave out an empty user name.
// Lengths count UTF-16 units, so a character above U+FFFF counts as two.
bool usableCredentials(const common::Credentials& credentials) {
  const auto fits = [](const std::string& text, std::size_t units) {
    return !text.empty() && base::utf16Length(text) <= units && !hasControlCharacter(text);
  };
  return fits(credentials.password, common::kPasswordUnits) &&
         fits(credentials.username, kUserNameUnits);
}

std::vector<std::string> fileSessionArgs(const ConnectionFile& file,
                                         const common::Credentials& credentials) {
  // The caller must have checked that the file names a computer; the optional is read here without
  // a test.
  const Endpoint& computer = *file.computer;
  std::vector<std::string> args{"/v:" + computer.host + ":" + std::to_string(computer.port)};
  if (!credentials.username.empty()) args.push_back("/u:" + credentials.username);
  // A user name typed with its own domain (CORP\ana, ana@corp) keeps it.
  const bool ownDomain = credentials.username.find_first_of("\\@") != std::string::npos;
  if (!file.domain.empty() && !ownDomain) args.push_back("/d:" + file.domain);
  args.push_back("/p:" + credentials.password);
  args.push_back(titleArg(computer.host));
  if (file.gateway) args.push_back("/gateway:" + gatewayList(*file.gateway));
  if (file.program) {
    // When programList yields nothing, no "/app:" argument is added.
    if (const auto list = programList(*file.program)) args.push_back("/app:" + *list);
  }
  if (!file.loadBalanceInfo.empty()) args.push_back("/load-balance-info:" + file.loadBalanceInfo);
  return args;
}

void connectWithFile(const std::string& openedPath, std::string_view bytes) {
  const ConnectionFile file = readConnectionFile(bytes);
  if (!file.computer) base::alertAndQuit(kNoComputerAlert);
  // This one list serves both the dialog and the final arguments; building it twice could let them
  // disagree.
  const std::vector<std::string> fixed = launch::withSharing(launch::fixedArgs(), file.sharing);
  common::LoginAnswer answer =
      platform::askLogin(loginDialogFor(file, openedPath, hasDrive(fixed)));
  // Each outcome but Answered ends the process here, so the code below can rely on a filled-in
  // answer.
  switch (answer.outcome) {
    case common::LoginOutcome::NotShown:
      std::exit(1);
    case common::LoginOutcome::Failed:
      base::alertAndQuit(launch::kStartAlert);
    case common::LoginOutcome::Declined:
      std::exit(0);
    case common::LoginOutcome::Answered:
      break;
  }
  // An answer that does not fit the arguments ends the run like a declined dialog, with status 0
  // and no alert.
  if (!usableCredentials(answer.credentials)) std::exit(0);
  std::vector<std::string> args = fileSessionArgs(file, answer.credentials);
  // Has to follow fileSessionArgs, which copies the password into the arguments. Assigning the
  // same length overwrites the characters in place; the copy in args remains for the handover.
  answer.credentials.password.assign(answer.credentials.password.size(), '\0');
  args.insert(args.end(), fixed.begin(), fixed.end());
  launch::execWithArgs(args, launch::Origin::File);
}

}  // namespace kestrune::connect

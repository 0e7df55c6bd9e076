#include "connect/file_session.hpp"

#include <algorithm>
#include <cstdlib>

#include "base/alert.hpp"
#include "base/text_measure.hpp"
#include "base/texts.hpp"
#include "connect/details.hpp"
#include "connect/file_text.hpp"
#include "launch/fixed_args.hpp"
#include "launch/handover.hpp"
#include "platform/files.hpp"

namespace kestrune::connect {
namespace {

constexpr std::size_t kPasswordUnits = 512;

std::string refusalLines(const std::vector<std::string>& refused) {
  if (refused.empty()) return "";
  std::string text = base::kRefusedHeading;
  for (const auto& item : refused) text += base::kRefusedLine + item;
  return text;
}

std::string sharedLine(bool transferShared) {
  if (!transferShared) return base::kSharesClipboard;
  return base::fillIn(base::kSharesFolder, launch::kTransferFolderName);
}

std::string programText(const RemoteProgram& program) {
  if (program.name.empty()) return program.program;
  return program.name + base::fillIn(base::kProgramPath, program.program);
}

std::string gatewayArg(const Gateway& gateway) {
  std::string arg = "/gateway:g:" + addressText(gateway.address);
  if (gateway.detect) arg += ",usage-method:detect";
  return arg;
}

std::string programArg(const RemoteProgram& program) {
  std::string arg = "/app:program:" + program.program;
  if (!program.name.empty()) arg += ",name:" + program.name;
  if (!program.command.empty()) arg += ",cmd:" + program.command;
  return arg;
}

bool hasDrive(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& arg) { return arg.starts_with("/drive:"); });
}

}  // namespace

std::string addressText(const Endpoint& endpoint) {
  const bool ipv6 = endpoint.host.find(':') != std::string::npos;
  const std::string host = ipv6 ? "[" + endpoint.host + "]" : endpoint.host;
  return host + ":" + std::to_string(endpoint.port);
}

common::LoginDialog loginDialogFor(const ConnectionFile& file, bool transferShared) {
  std::string body = base::kFileDialogIntro;
  if (file.computer) body += addressText(*file.computer);
  if (file.gateway) body += base::kFileDialogGateway + addressText(file.gateway->address);
  if (file.program) body += base::kFileDialogProgram + programText(*file.program);
  body += refusalLines(file.refused) + sharedLine(transferShared);
  return {base::kAlertTitle, base::displayable(body), file.username};
}

bool usableCredentials(const common::Credentials& credentials) {
  const auto fits = [](const std::string& text, std::size_t units) {
    return base::utf16Length(text) <= units && !hasControlCharacter(text);
  };
  return !credentials.password.empty() && fits(credentials.password, kPasswordUnits) &&
         fits(credentials.username, kUserNameUnits);
}

std::vector<std::string> fileSessionArgs(const ConnectionFile& file,
                                         const common::Credentials& credentials) {
  const Endpoint& computer = *file.computer;
  std::vector<std::string> args{"/v:" + computer.host + ":" + std::to_string(computer.port)};
  if (!credentials.username.empty()) args.push_back("/u:" + credentials.username);
  // A user name typed with its own domain (CORP\ana, ana@corp) keeps it.
  const bool ownDomain = credentials.username.find_first_of("\\@") != std::string::npos;
  if (!file.domain.empty() && !ownDomain) args.push_back("/d:" + file.domain);
  args.push_back("/p:" + credentials.password);
  args.push_back(titleArg(computer.host));
  if (file.gateway) args.push_back(gatewayArg(*file.gateway));
  if (file.program) args.push_back(programArg(*file.program));
  return args;
}

void connectWithFile(const std::string& path) {
  const auto bytes = platform::readFile(path, kConnectionFileLimit);
  const ConnectionFile file = bytes ? readConnectionFile(*bytes) : ConnectionFile{};
  if (!file.computer) base::alertAndQuit(kNoComputerAlert);
  const std::vector<std::string> fixed = launch::fixedArgs();
  common::LoginAnswer answer = platform::askLogin(loginDialogFor(file, hasDrive(fixed)));
  if (answer.outcome == common::LoginOutcome::NotShown) std::exit(1);
  if (answer.outcome != common::LoginOutcome::Answered || !usableCredentials(answer.credentials)) {
    std::exit(0);
  }
  std::vector<std::string> args = fileSessionArgs(file, answer.credentials);
  answer.credentials.password.assign(answer.credentials.password.size(), '\0');
  args.insert(args.end(), fixed.begin(), fixed.end());
  launch::execWithArgs(args, launch::Origin::File);
}

}  // namespace kestrune::connect

// Every text the launcher sends to be shown, grouped by where it shows. The
// labels the alert program draws itself are in helpers/: the single button's
// "确定" (helpers/dialog_gtk.cpp) and the sign-in dialog's field names and
// buttons (helpers/login_dialog_gtk.cpp). Messages that take a value are
// kept in pieces, and the code joins the pieces and the values in plain
// concatenation; no text here is a format.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kestrune::base {

// A text in two pieces around something the caller puts between them.
struct TextPieces {
  const char* before;
  const char* after;
};

// The two pieces of `text` with `middle` between them.
inline std::string fillIn(const TextPieces& text, std::string_view middle) {
  return std::string(text.before).append(middle).append(text.after);
}

// ---- Shared by several messages ----

// Title of every alert, of the network warning and of the sign-in dialog;
// also the start of the remote desktop's window title, before
// kTitleSeparator and the computer's name.
inline constexpr const char* kAlertTitle = "远程电脑";
inline constexpr const char* kTitleSeparator = " - ";

// Sends the user back to the website's Connect button; callers supply the
// words around it.
inline constexpr const char* kRetryPhrase = "回网站「我的电脑」重新点「连接」";
// The same after a session from a connection file, which did not come from
// the website.
inline constexpr const char* kFileRetryPhrase = "重新打开这个连接文件";

// Ends the network warning and the connection-failure messages.
inline constexpr const char* kNetworkAdvice =
    "连接时请先关掉代理、VPN 或加速器软件，我们的线路国内直连就通，开着反而更慢。";

// ---- Alerts that end a run ----

// A start without a link or file and without a usable website.
inline constexpr const char* kNoLinkText = "请在网站「我的电脑」里点「连接」。";
// The same when the website could not be opened: before the website's address.
inline constexpr const char* kNoBrowserText =
    "无法打开浏览器。\n\n请自己打开浏览器，访问下面的网址，在「我的电脑」里点「连接」：\n\n";
// A connect link without a usable token.
inline constexpr const char* kLinkAlert = "连接链接不正确，请回网站重新点「连接」。";
// Redeeming the token: no usable API address, no answer, an answer that is
// not a JSON object, a refusal without its own error text.
inline constexpr const char* kConfigAlert = "软件配置有误（接口地址），请联系客服。";
inline constexpr const char* kUnreachableAlert = "连不上服务器，请检查网络后回网站重新点「连接」。";
inline constexpr const char* kContentAlert = "服务器返回的内容不正确，请联系客服。";
inline constexpr const char* kRefusalAlert = "连接失败，请回网站重新点「连接」。";
// Connection details that cannot be used.
inline constexpr const char* kDetailsAlert = "服务器返回的连接信息不正确，请联系客服。";
// A connection file that names no usable computer (or cannot be read).
inline constexpr const char* kNoComputerAlert =
    "这个连接文件里没有可以连接的远程电脑地址，无法连接。";
// The RDP client could not be started.
inline constexpr const char* kStartAlert = "无法启动远程桌面组件。";

// ---- The network warning, before a session through a tunnel ----

// Followed by kNetworkAdvice.
inline constexpr const char* kTunnelWarning =
    "检测到这台电脑开着代理、VPN 或加速器，连接会绕路，画面更卡。\n\n";
inline constexpr const char* kConnectAnywayButton = "仍然连接";
inline constexpr const char* kNotNowButton = "先不连";

// ---- The sign-in dialog for a connection file ----

// The first paragraph; then each shown value on a line of its own after its
// label.
inline constexpr const char* kFileDialogIntro =
    "这个连接文件不是从远程电脑服务的网站打开的。请确认你知道它从哪里来，再输入密码连接。";
inline constexpr const char* kFileDialogFile = "文件：";
inline constexpr const char* kFileDialogComputer = "远程电脑：";
inline constexpr const char* kFileDialogDomain = "域：";
inline constexpr const char* kFileDialogGateway = "网关：";
inline constexpr const char* kFileDialogProgram = "远程程序：";
inline constexpr const char* kFileDialogProgramPath = "程序路径：";
inline constexpr const char* kFileDialogCommandLine = "命令行：";
// Before the list of what the file asks for and does not get, and before
// each of its lines.
inline constexpr const char* kRefusedHeading = "\n\n文件还要求了下面这些，都不会提供：";
inline constexpr const char* kRefusedLine = "\n· ";
// What the session shares: the clipboard, the transfer folder (its name
// between the pieces), both or nothing; and the sound left at the remote
// computer.
inline constexpr const char* kSharesClipboard = "\n\n与远程电脑共享的只有剪贴板。";
inline constexpr TextPieces kSharesFolder{"\n\n与远程电脑共享的只有剪贴板和“下载”里的“",
                                          "”文件夹。"};
inline constexpr TextPieces kSharesOnlyFolder{"\n\n与远程电脑共享的只有“下载”里的“", "”文件夹。"};
inline constexpr const char* kSharesNothing = "\n\n不与远程电脑共享剪贴板，也不共享文件夹。";
inline constexpr const char* kNoSound = "\n远程电脑的声音不在这台电脑上播放。";

// What a file may ask for and not get, in the order the dialog lists them.
inline constexpr std::array<const char*, 21> kRefusalTexts{
    "无法识别的行（例如以“/”开头的命令）",
    "这台电脑的所有磁盘",
    "这台电脑的磁盘",
    "接在这台电脑上的设备",
    "智能卡",
    "打印机",
    "串口和并口",
    "摄像头",
    "USB 设备",
    "安全密钥（WebAuthn）",
    "麦克风",
    "这台电脑的位置",
    "不检查远程电脑的身份",
    "登录后自动运行的程序",
    "保存在文件里的密码",
    "通过 KDC 代理登录",
    "无法使用的网关设置",
    "无法使用的远程程序设置",
    "无法使用的用户名设置",
    "无法使用的域设置",
    "无法使用的负载均衡设置",
};

// ---- The transfer folder ----

// Its name in the user's Downloads folder, and the name the remote computer
// shows for it.
inline constexpr const char* kTransferFolderName = "远程电脑传文件";
inline constexpr const char* kDriveName = "本机传文件";

// ---- The exit report, after the session ----

// Around the retry phrase (kRetryPhrase or kFileRetryPhrase).
inline constexpr TextPieces kEndedReport{
    "远程电脑那边结束了这次连接（比如正在重启）。\n\n等一两分钟，再", "。"};
inline constexpr TextPieces kIdleReport{"很久没有操作，连接已自动断开。\n\n", "就能接着用。"};
inline constexpr TextPieces kLogonTimeoutReport{"登录等待太久，连接已断开。\n\n请", "。"};
inline constexpr TextPieces kTakenOverReport{
    "这台远程电脑在别处被连上了，这里已自动断开。\n\n想在这里接着用，", "。"};
inline constexpr TextPieces kPasswordReport{
    "登录远程电脑失败（密码不对）。\n\n如果刚重置过密码或重装过系统，等一两分钟再",
    "；还不行请联系客服。"};
inline constexpr TextPieces kStartingReport{"远程电脑正在开机。\n\n请等一两分钟，再", "。"};
// The client refused a certificate other than the one the remote computer
// presented before.
inline constexpr TextPieces kUnverifiedReport{
    "无法验证远程电脑的身份（它的证书和以前的不一样），为了安全没有连接。\n\n请联系客服确认后再",
    "。"};
// A failure before a session was established, and one after; each followed
// by kNetworkAdvice.
inline constexpr TextPieces kShortRunFailureReport{
    "连不上远程电脑。\n\n可能是远程电脑正在开机或重启，或者这边网络不通。请等一两分钟，再",
    "；一直连不上请联系客服。\n\n"};
inline constexpr TextPieces kLongRunFailureReport{
    "和远程电脑的连接断了（可能是网络不稳，或远程电脑在重启）。\n\n请",
    "；一直连不上请联系客服。\n\n"};
// Without a retry phrase.
inline constexpr const char* kLockedReport =
    "登录失败次数太多，账号被暂时锁住了。\n\n请 30 分钟后再试，或联系客服。";
// Any other status: its code around the first pair, then the retry phrase,
// then kCodeReportEnd.
inline constexpr TextPieces kCodeReport{"连接意外断开（代码 ", "）。\n\n请"};
inline constexpr const char* kCodeReportEnd = "；反复出现请联系客服，并告诉客服这个代码。";

// ---- What --help and -h print ----

inline constexpr const char* kUsageText =
    "远程电脑：连接你在 Kestrune 网站上的远程电脑。\n"
    "\n"
    "用法：\n"
    "  kestrune\n"
    "      打开网站，请在网站「我的电脑」里点「连接」。\n"
    "  kestrune kestrune://connect?t=令牌\n"
    "      打开网站上「连接」按钮给的链接，连接那台远程电脑。\n"
    "  kestrune 文件.rdp\n"
    "      打开 RDP 连接文件。\n"
    "  kestrune --exited 状态\n"
    "      说明远程桌面为什么结束（由远程桌面组件调用）。\n"
    "  kestrune --help 或 -h\n"
    "      显示这段说明。\n"
    "  kestrune --version\n"
    "      显示版本。\n";

}  // namespace kestrune::base

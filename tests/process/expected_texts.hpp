// What the tests expect the launcher to show and to give the client, written
// out here rather than taken from the launcher, so that a changed text,
// argument or variable name fails. Every test takes these from here.
#pragma once

#include <string>
#include <vector>

namespace kestrune::harness::expected {

// The title of every alert and of the network warning.
inline const std::string kAlertTitle = "远程电脑";

// The fatal alerts, one a stage.
inline const std::string kNoLinkAlert = "请在网站「我的电脑」里点「连接」。";
inline const std::string kLinkAlert = "连接链接不正确，请回网站重新点「连接」。";
inline const std::string kConfigAlert = "软件配置有误（接口地址），请联系客服。";
inline const std::string kUnreachableAlert = "连不上服务器，请检查网络后回网站重新点「连接」。";
inline const std::string kContentAlert = "服务器返回的内容不正确，请联系客服。";
inline const std::string kRefusalAlert = "连接失败，请回网站重新点「连接」。";
inline const std::string kDetailsAlert = "服务器返回的连接信息不正确，请联系客服。";
inline const std::string kStartAlert = "无法启动远程桌面组件。";
inline const std::string kNoComputerAlert = "这个连接文件里没有可以连接的远程电脑地址，无法连接。";

inline const std::string kRetry = "回网站「我的电脑」重新点「连接」";
inline const std::string kAdvice =
    "连接时请先关掉代理、VPN 或加速器软件，我们的线路国内直连就通，开着反而更慢。";

// The network warning's body.
inline const std::string kWarningBody =
    "检测到这台电脑开着代理、VPN 或加速器，连接会绕路，画面更卡。\n\n" + kAdvice;

// The exit report's own texts.
inline const std::string kEnded =
    "远程电脑那边结束了这次连接（比如正在重启）。\n\n等一两分钟，再" + kRetry + "。";
inline const std::string kIdle = "很久没有操作，连接已自动断开。\n\n" + kRetry + "就能接着用。";
inline const std::string kLogonTimeout = "登录等待太久，连接已断开。\n\n请" + kRetry + "。";
inline const std::string kTakenOver =
    "这台远程电脑在别处被连上了，这里已自动断开。\n\n想在这里接着用，" + kRetry + "。";
inline const std::string kPasswordFailure =
    "登录远程电脑失败（密码不对）。\n\n如果刚重置过密码或重装过系统，等一两分钟再" + kRetry +
    "；还不行请联系客服。";
inline const std::string kLocked =
    "登录失败次数太多，账号被暂时锁住了。\n\n请 30 分钟后再试，或联系客服。";
inline const std::string kShortRunFailure =
    "连不上远程电脑。\n\n可能是远程电脑正在开机或重启，或者这边网络不通。请等一两分钟，再" +
    kRetry + "；一直连不上请联系客服。\n\n" + kAdvice;
inline const std::string kLongRunFailure =
    "和远程电脑的连接断了（可能是网络不稳，或远程电脑在重启）。\n\n请" + kRetry +
    "；一直连不上请联系客服。\n\n" + kAdvice;
inline const std::string kStarting = "远程电脑正在开机。\n\n请等一两分钟，再" + kRetry + "。";
inline const std::string kUnverified =
    "无法验证远程电脑的身份（它的证书和以前的不一样），为了安全没有连接。\n\n请联系客服确认后再" +
    kRetry + "。";

// The same after a session from a connection file: the way back is the
// file, not the website.
inline const std::string kFileRetry = "重新打开这个连接文件";
inline const std::string kFileEnded =
    "远程电脑那边结束了这次连接（比如正在重启）。\n\n等一两分钟，再" + kFileRetry + "。";
inline const std::string kFileIdle =
    "很久没有操作，连接已自动断开。\n\n" + kFileRetry + "就能接着用。";
inline const std::string kFileLogonTimeout = "登录等待太久，连接已断开。\n\n请" + kFileRetry + "。";
inline const std::string kFileTakenOver =
    "这台远程电脑在别处被连上了，这里已自动断开。\n\n想在这里接着用，" + kFileRetry + "。";
inline const std::string kFilePasswordFailure =
    "登录远程电脑失败（密码不对）。\n\n如果刚重置过密码或重装过系统，等一两分钟再" + kFileRetry +
    "；还不行请联系客服。";
inline const std::string kFileShortRunFailure =
    "连不上远程电脑。\n\n可能是远程电脑正在开机或重启，或者这边网络不通。请等一两分钟，再" +
    kFileRetry + "；一直连不上请联系客服。\n\n" + kAdvice;
inline const std::string kFileLongRunFailure =
    "和远程电脑的连接断了（可能是网络不稳，或远程电脑在重启）。\n\n请" + kFileRetry +
    "；一直连不上请联系客服。\n\n" + kAdvice;
inline const std::string kFileStarting =
    "远程电脑正在开机。\n\n请等一两分钟，再" + kFileRetry + "。";
inline const std::string kFileUnverified =
    "无法验证远程电脑的身份（它的证书和以前的不一样），为了安全没有连接。\n\n请联系客服确认后再" +
    kFileRetry + "。";

inline std::string fileCodeText(const std::string& code) {
  return "连接意外断开（代码 " + code + "）。\n\n请" + kFileRetry +
         "；反复出现请联系客服，并告诉客服这个代码。";
}

inline std::string codeText(const std::string& code) {
  return "连接意外断开（代码 " + code + "）。\n\n请" + kRetry +
         "；反复出现请联系客服，并告诉客服这个代码。";
}

// The fixed client arguments without a screen, and so without the drive
// argument that may follow them.
inline const std::vector<std::string> kFixedHeadless{
    "/size:1280x800",  "/smart-sizing",
    "/network:lan",    "/gfx:AVC420",
    "/sound",          "/clipboard",
    "+multitransport", "/sec:nla",
    "+auto-reconnect", "/auto-reconnect-max-retries:15",
    "/log-level:WARN",
};

// The transfer folder's name in the Downloads folder.
inline const std::string kTransferFolderName = "远程电脑传文件";

// The drive argument that shares `transferFolder`.
inline std::string driveArg(const std::string& transferFolder) {
  return "/drive:本机传文件," + transferFolder;
}

// The proxy variables that never reach the client, in the order the launcher
// removes them.
inline const std::vector<std::string> kProxyVariables{
    "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
};

// The no-link fallback when the website cannot be opened in a browser.
inline std::string noBrowserAlert(const std::string& address) {
  return "无法打开浏览器。\n\n请自己打开浏览器，访问下面的网址，在「我的电脑」里点「连接」：\n\n" +
         address;
}

// What --help and -h print on standard output, and --version.
inline const std::string kUsage =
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
inline const std::string kVersion = "kestrune 0.1.0\n";

}  // namespace kestrune::harness::expected

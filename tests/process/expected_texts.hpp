// The launcher's user-visible texts as the tests expect them, written out
// here rather than taken from the launcher, so that a changed text fails.
#pragma once

#include <string>
#include <vector>

namespace kestrune::harness::expected {

inline const std::string kNoLink = "请在网站「我的电脑」里点「连接」。";
inline const std::string kStartFailed = "无法启动远程桌面组件。";
inline const std::string kBadLink = "连接链接不正确，请回网站重新点「连接」。";
inline const std::string kRefused = "连接失败，请回网站重新点「连接」。";

inline const std::string kRetry = "回网站「我的电脑」重新点「连接」";
inline const std::string kAdvice =
    "连接时请先关掉代理、VPN 或加速器软件，我们的线路国内直连就通，开着反而更慢。";

inline const std::string kTakenOver =
    "这台远程电脑在别处被连上了，这里已自动断开。\n\n想在这里接着用，" + kRetry + "。";
inline const std::string kLocked =
    "登录失败次数太多，账号被暂时锁住了。\n\n请 30 分钟后再试，或联系客服。";
inline const std::string kShortRunFailure =
    "连不上远程电脑。\n\n可能是远程电脑正在开机或重启，或者这边网络不通。请等一两分钟，再" +
    kRetry + "；一直连不上请联系客服。\n\n" + kAdvice;
inline const std::string kLongRunFailure =
    "和远程电脑的连接断了（可能是网络不稳，或远程电脑在重启）。\n\n请" + kRetry +
    "；一直连不上请联系客服。\n\n" + kAdvice;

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

inline std::string codeText(const std::string& code) {
  return "连接意外断开（代码 " + code + "）。\n\n请" + kRetry +
         "；反复出现请联系客服，并告诉客服这个代码。";
}

}  // namespace kestrune::harness::expected

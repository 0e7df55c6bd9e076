// The fixed texts that several messages share.
#pragma once

namespace kestrune::base {

// Title of every alert the launcher shows.
inline constexpr const char* kAlertTitle = "远程电脑";

// Sends the user back to the website's Connect button; callers supply the
// words around it.
inline constexpr const char* kRetryPhrase = "回网站「我的电脑」重新点「连接」";
// The same after a session from a connection file, which did not come from
// the website.
inline constexpr const char* kFileRetryPhrase = "重新打开这个连接文件";

// Ends the network warning and the connection-failure messages.
inline constexpr const char* kNetworkAdvice =
    "连接时请先关掉代理、VPN 或加速器软件，我们的线路国内直连就通，开着反而更慢。";

}  // namespace kestrune::base

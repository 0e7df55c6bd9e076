#include "app/usage.hpp"

namespace kestrune::app {

std::string usageText() {
  return "远程电脑：连接你在 Kestrune 网站上的远程电脑。\n"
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
}

std::string versionText() {
  return std::string("kestrune ") + KESTRUNE_VERSION + "\n";
}

}  // namespace kestrune::app

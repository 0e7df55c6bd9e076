// What every dialog window of the launcher needs, whatever it shows: the
// launcher's icon, a place in the taskbar and the window switcher, an
// accessible name in Chinese, and the language mark on its texts.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrune::helpers {

// The language of every text the launcher shows. Without it fontconfig picks
// the CJK font for the user's locale, and under any locale but Chinese the
// Han characters come out in their Japanese (or Korean) forms.
inline constexpr const char* kTextLanguage = "zh-cn";

// The launcher's icon in the desktop's icon theme.
inline constexpr const char* kIconName = "kestrune";

// A copy of `attributes` (which may be null) with the language added over
// the whole text; every attribute it held stays. The caller owns the copy.
PangoAttrList* withLanguage(PangoAttrList* attributes);

// Adds the language to the attributes of every label in `widget`, itself
// included, keeping what each label had (a dialog's bold, larger heading).
void markLanguage(GtkWidget* widget);

// The bundle's own copies of the icon, largest first: under the bundle's
// share/icons, then under the share/icons of the prefix it is installed in
// (the bundle is PREFIX/lib/kestrune).
std::vector<std::filesystem::path> bundleIconFiles(const std::filesystem::path& root);

// The launcher's icon on `window`: `kIconName` from the icon theme, else the
// bundle's copies. Leaves the toolkit's default when neither is there.
void setLauncherIcon(GtkWindow* window);

// The window's accessible name and description, which a screen reader says
// first; the toolkit's own name is the message type's, untranslated.
void setAccessibleText(GtkWidget* window, const std::string& name, const std::string& description);

// Whether the fonts the toolkit finds for `widget` draw every character of
// `text`, in the launcher's language; without a font for Chinese its
// characters come out as boxes.
bool drawsText(GtkWidget* widget, const std::string& text);

// All of the above, and the window listed in the taskbar and the window
// switcher: a dialog without a parent window must be found while it is up.
// Says on standard error when `name`, which is Chinese, cannot be drawn.
void setUpDialogWindow(GtkWindow* window, const std::string& name, const std::string& description);

// GDK writes the ICCCM title (WM_NAME, WM_ICON_NAME) only when it can
// convert the title to the locale's encoding; this writes the UTF-8 form,
// which serves every locale, on the realized window.
void setIcccmTitle(GtkWidget* window, const std::string& title);

}  // namespace kestrune::helpers

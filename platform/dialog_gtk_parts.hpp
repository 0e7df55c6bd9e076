// What the alert program's windows share: the language of their texts and
// the ICCCM title.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace kestrune::platform {

// Marks every label in the widget's tree with the launcher's language
// (zh-cn), so that the toolkit draws the Simplified Chinese forms.
void markTextLanguage(GtkWidget* widget);

// Sets WM_NAME and WM_ICON_NAME of the realized window to the UTF-8 title.
void setUtf8IcccmTitle(GtkWidget* window, const std::string& title);

}  // namespace kestrune::platform

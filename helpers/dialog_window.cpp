/*
 * Prepares a dialog window before it is shown: setUpDialogWindow marks the language on the labels,
 * tests the fonts, then sets the icon and the accessible text. withLanguage builds the attributes
 * for both the labels and the font test, so the test asks for glyphs in the language the labels
 * use. The widget tree should be complete by then, because labels added later stay unmarked.
 * setIcccmTitle is a separate, later step, since it writes to an X window that exists only once
 * the widget is realized.
 */
#include "helpers/dialog_window.hpp"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <cstring>
#include <system_error>

#include "common/bundle.hpp"

namespace kestrune::helpers {
namespace {

namespace fs = std::filesystem;

// The sizes of the bundle's PNG copies that a window manager or a taskbar
// would pick from, largest first.
constexpr const char* kIconSizes[] = {"256x256", "128x128", "64x64", "48x48", "32x32", "16x16"};

// A filter callback used only to copy: returning FALSE leaves the attribute in the source list,
// and the new list takes ownership of the copy.
gboolean addLanguage(PangoAttribute* attribute, gpointer list) {
  pango_attr_list_insert(static_cast<PangoAttrList*>(list), pango_attribute_copy(attribute));
  return FALSE;
}

void markLanguageOf(GtkWidget* widget, gpointer) {
  markLanguage(widget);
}

// The PNG file at `file`, read as PNG whatever the MIME database says (the
// loader would ask it which format the file holds).
GdkPixbuf* loadPng(const fs::path& file) {
  gchar* bytes = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file.c_str(), &bytes, &length, nullptr)) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GdkPixbuf* icon = nullptr;
  if (loader != nullptr &&
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes), length, nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns its pixbuf, so this reference keeps the icon alive after the loader is
    // released; the caller must drop it.
    if (icon != nullptr) g_object_ref(icon);
  }
  if (loader != nullptr) g_object_unref(loader);
  g_free(bytes);
  return icon;
}

// The icons found among `files`, as the toolkit reads them.
GList* loadIcons(const std::vector<fs::path>& files) {
  GList* icons = nullptr;
  for (const fs::path& file : files) {
    // Appending keeps the order of `files`; a file that cannot be read or decoded is skipped.
    if (GdkPixbuf* icon = loadPng(file)) icons = g_list_append(icons, icon);
  }
  return icons;
}

}  // namespace

PangoAttrList* withLanguage(PangoAttrList* attributes) {
  PangoAttrList* list = pango_attr_list_new();
  if (attributes != nullptr) pango_attr_list_filter(attributes, addLanguage, list);
  pango_attr_list_insert(list, pango_attr_language_new(pango_language_from_string(kTextLanguage)));
  return list;
}

void markLanguage(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) {
    PangoAttrList* marked = withLanguage(gtk_label_get_attributes(GTK_LABEL(widget)));
    gtk_label_set_attributes(GTK_LABEL(widget), marked);
    pango_attr_list_unref(marked);
  }
  // forall also visits a container's internal children, which foreach would pass over; through
  // markLanguageOf the walk reaches labels at any depth.
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), markLanguageOf, nullptr);
}

std::vector<fs::path> bundleIconFiles(const fs::path& root) {
  std::vector<fs::path> files;
  for (const fs::path& icons : {root / "share/icons", root / "../../share/icons"}) {
    for (const char* size : kIconSizes) {
      std::error_code error;
      const fs::path file = icons / "hicolor" / size / "apps" / (std::string(kIconName) + ".png");
      if (fs::is_regular_file(file, error)) files.push_back(file);
    }
    // The first folder with any copy wins: if the bundle holds only 48x48, that one file is the
    // result even when the prefix has all six sizes.
    if (!files.empty()) break;
  }
  return files;
}

void setLauncherIcon(GtkWindow* window) {
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kIconName)) {
    gtk_window_set_icon_name(window, kIconName);
    return;
  }
  GList* icons = loadIcons(bundleIconFiles(common::bundleRoot().value_or(std::string())));
  if (icons != nullptr) gtk_window_set_icon_list(window, icons);
  // The window holds its own references to the icons, so the list and the references from loadPng
  // end here; a null list is harmless.
  g_list_free_full(icons, g_object_unref);
}

void setAccessibleText(GtkWidget* window, const std::string& name, const std::string& description) {
  AtkObject* accessible = gtk_widget_get_accessible(window);
  if (accessible == nullptr) return;
  atk_object_set_name(accessible, name.c_str());
  atk_object_set_description(accessible, description.c_str());
}

bool drawsText(GtkWidget* widget, const std::string& text) {
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, text.c_str());
  PangoAttrList* language = withLanguage(nullptr);
  pango_layout_set_attributes(layout, language);
  pango_attr_list_unref(language);
  const bool drawn = pango_layout_get_unknown_glyphs_count(layout) == 0;
  g_object_unref(layout);
  return drawn;
}

void setUpDialogWindow(GtkWindow* window, const std::string& name, const std::string& description) {
  markLanguage(GTK_WIDGET(window));
  // A missing font only causes a warning; the window is still set up.
  if (!drawsText(GTK_WIDGET(window), name)) {
    std::fprintf(stderr,
                 "kestrune-alert: no installed font draws Simplified Chinese; the alert shows "
                 "boxes (install fonts-noto-cjk)\n");
  }
  setLauncherIcon(window);
  gtk_window_set_skip_taskbar_hint(window, FALSE);
  gtk_window_set_skip_pager_hint(window, FALSE);
  setAccessibleText(GTK_WIDGET(window), name, description);
}

// GDK writes the ICCCM title (WM_NAME, WM_ICON_NAME) only when it can convert
// the title to the locale's encoding, which the launcher's C locale cannot
// hold; the UTF-8 form serves every locale.
void setIcccmTitle(GtkWidget* window, const std::string& title) {
  GdkWindow* surface = gtk_widget_get_window(window);
  // Without a realized surface, or on Wayland, there is no X property to write.
  if (surface == nullptr || !GDK_IS_X11_WINDOW(surface)) return;
  Display* display = GDK_WINDOW_XDISPLAY(surface);
  const Window xid = GDK_WINDOW_XID(surface);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.c_str());
  // With 8-bit items the length counts bytes, not characters: a title of two three-byte Han
  // characters gives 6.
  const int length = static_cast<int>(std::strlen(title.c_str()));
  for (const Atom name : {XA_WM_NAME, XA_WM_ICON_NAME}) {
    // Replacing overwrites any title GDK has already written to the window.
    XChangeProperty(display, xid, name, utf8, 8, PropModeReplace, bytes, length);
  }
}

}  // namespace kestrune::helpers

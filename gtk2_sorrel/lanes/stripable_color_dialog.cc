/*
 * Runs a toolkit colour chooser that can be tied to one engine object, previews each change on it,
 * and then keeps the result or puts the old colour back. popup for a stripable claims an entry in
 * _showing and loads the widget through the other popup; color_changed writes the preview, and
 * finish settles it and calls reset. reset gives up the claim and the connections, whether an
 * answer, a departing stripable, a new popup or the destructor led to it. SorrelColorButton uses
 * the same dialog without a stripable and learns the colour from ColorChanged.
 */
#include "lanes/stripable_color_dialog.h"

#include <vector>

#include <gtk/gtk.h>

#include "kiln/compose.h"
#include "kiln/event_loop.h"
#include "sorrel/route.h"
#include "sorrel/stripable.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/public_editor.h"
#include "lanes/route_ui.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "lanes/track_view_list.h"

// Raw pointers on both sides: reset takes the entry out while the dialog still holds its
// stripable, and the destructor calls reset, so no entry outlives its dialog.
std::map<SORREL::Stripable*, StripableColorDialog*> StripableColorDialog::_showing;
bool StripableColorDialog::_palette_initialized = false;
GtkColorSelectionChangePaletteWithScreenFunc StripableColorDialog::_gtk_palette_changed_hook = nullptr;

namespace {

/* the n-th child of a container, or null */
GtkWidget*
nth_child (GtkWidget* w, guint n)
{
	if (!w || !GTK_IS_CONTAINER (w)) {
		return nullptr;
	}
	GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
	GtkWidget* r = (GtkWidget*) g_list_nth_data (kids, n);
	g_list_free (kids);
	return r;
}

} // namespace

StripableColorDialog::StripableColorDialog ()
	: _initial_color (0)
{
	initialize_color_palette (get_screen ()->gobj ());
	signal_response ().connect (sigc::mem_fun (*this, &StripableColorDialog::finish), true);
	hide_eye_dropper ();
}

StripableColorDialog::~StripableColorDialog ()
{
	reset ();
}

void
StripableColorDialog::initialize_color_palette (GdkScreen* screen)
{
	if (_palette_initialized) {
		return;
	}
	// The setter returns the hook that was in place, kept so that palette_changed_hook can pass
	// changes on to it. The configured palette is loaded through the kept hook directly, so
	// loading does not write it back to the configuration.
	_gtk_palette_changed_hook = gtk_color_selection_set_change_palette_with_screen_hook (palette_changed_hook);
	std::string const palette = UIConfiguration::instance ().get_stripable_color_palette ();
	if (!palette.empty ()) {
		GdkColor* colors = nullptr;
		gint n = 0;
		/* the toolkit's own hook makes it the palette shown */
		if (gtk_color_selection_palette_from_string (palette.c_str (), &colors, &n) &&
		    _gtk_palette_changed_hook) {
			_gtk_palette_changed_hook (screen, colors, n);
		}
		g_free (colors);
	}
	_palette_initialized = true;
}

void
StripableColorDialog::palette_changed_hook (GdkScreen* screen, GdkColor const* colors, gint n)
{
	gchar* text = gtk_color_selection_palette_to_string (colors, n);
	if (text) {
		UIConfiguration::instance ().set_stripable_color_palette (text);
		g_free (text);
	}
	if (_gtk_palette_changed_hook) {
		_gtk_palette_changed_hook (screen, colors, n);
	}
}

void
StripableColorDialog::hide_eye_dropper ()
{
	/* the picker of screen colours, found where the toolkit puts it */
	GtkWidget* top = nth_child (GTK_WIDGET (get_colorsel ()->gobj ()), 0);
	// Each level is checked for its type before going deeper, so a toolkit with another layout
	// leaves the dialog as it is.
	if (!top || !GTK_IS_HBOX (top)) {
		return;
	}
	GtkWidget* left = nth_child (top, 0);
	if (!left || !GTK_IS_VBOX (left)) {
		return;
	}
	GtkWidget* row = nth_child (left, 1);
	if (!row || !GTK_IS_HBOX (row)) {
		return;
	}
	GtkWidget* b = nth_child (row, 1);
	if (b && GTK_IS_BUTTON (b)) {
		gtk_widget_hide (b);
	}
}

void
StripableColorDialog::reset ()
{
	hide ();
	_changed_connection.disconnect ();
	_connections.drop_connections ();
	if (_stripable) {
		auto i = _showing.find (_stripable.get ());
		if (i != _showing.end () && i->second == this) {
			_showing.erase (i);
		}
	}
	_stripable.reset ();
}

void
StripableColorDialog::popup (boost::shared_ptr<SORREL::Stripable> s)
{
	if (!s) {
		return;
	}
	auto i = _showing.find (s.get ());
	if (i != _showing.end ()) {
		i->second->present ();
		return;
	}
	// Must come before the new claim: it needs the old _stripable to find the old entry, and it
	// would drop the connection made below.
	reset ();
	_stripable = s;
	_showing[s.get ()] = this;
	/* the stripable going ends the choice */
	s->DropReferences.connect_same_thread (_connections, [this] () { reset (); });
	popup (s->name (), s->presentation_info ().color ());
}

void
StripableColorDialog::popup (std::string const& name, uint32_t color)
{
	set_title (string_compose (_ ("Color Selection: %1"), name));
	// Kept as the packed value, so a refusal gives back exactly this number, not one converted
	// through Gdk::Color.
	_initial_color = color;
	Gdk::Color c;
	SORREL_UI_UTILS::set_color_from_rgba (c, color);
	get_colorsel ()->set_has_opacity_control (false);
	get_colorsel ()->set_has_palette (true);
	get_colorsel ()->set_previous_color (c);
	get_colorsel ()->set_current_color (c);
	// Connecting after set_current_color keeps a stripable's starting colour from arriving in
	// color_changed as a choice. The disconnect matters when a named chooser is opened again
	// before it was answered: a second connection would run the handler twice per change.
	_changed_connection.disconnect ();
	_changed_connection = get_colorsel ()->signal_color_changed ().connect (
		sigc::mem_fun (*this, &StripableColorDialog::color_changed));
	present ();
}

void
StripableColorDialog::color_changed ()
{
	/* the stripable shows the colour while it is being chosen */
	if (_stripable) {
		_stripable->presentation_info ().set_color (
			SORREL_UI_UTILS::gdk_color_to_rgba (get_colorsel ()->get_current_color ()));
		_stripable->PresentationInfoChanged (); /* EMIT SIGNAL */
	}
}

void
StripableColorDialog::finish (int response)
{
	std::vector<RouteUI*> selected;
	if (PublicEditor* ed = PublicEditor::instance ()) {
		for (TimeAxisView* tv : ed->get_selection ().tracks) {
			if (RouteUI* rui = dynamic_cast<RouteUI*> (tv)) {
				if (rui->route ()) {
					selected.push_back (rui);
				}
			}
		}
	}
	uint32_t const c = SORREL_UI_UTILS::gdk_color_to_rgba (get_colorsel ()->get_current_color ());
	if (response == Gtk::RESPONSE_OK) {
		// Sent before reset, so a listener can still ask stripable () which object the colour is
		// for.
		ColorChanged (c); /* EMIT SIGNAL */
	}
	// The local reference keeps the stripable alive through the signals below, even if a handler
	// leads to reset and clears _stripable. It is skipped among the selected lanes and set
	// directly, so it gets the colour whether or not its lane is selected.
	if (boost::shared_ptr<SORREL::Stripable> s = _stripable) {
		if (response == Gtk::RESPONSE_OK) {
			for (RouteUI* rui : selected) {
				if (rui->route () != s) {
					rui->set_color (c);
				}
			}
			s->presentation_info ().set_color (c);
		} else {
			s->presentation_info ().set_color (_initial_color);
		}
		s->PresentationInfoChanged (); /* EMIT SIGNAL */
	}
	reset ();
}

SorrelColorButton::SorrelColorButton ()
{
	_dialog.ColorChanged.connect (sigc::mem_fun (*this, &SorrelColorButton::color_selected));
}

void
SorrelColorButton::on_clicked ()
{
	/* in place of the toolkit's own chooser */
	_dialog.popup ("", SORREL_UI_UTILS::gdk_color_to_rgba (get_color ()));
	if (Gtk::Window* w = dynamic_cast<Gtk::Window*> (get_toplevel ())) {
		_dialog.set_transient_for (*w);
	}
}

void
SorrelColorButton::color_selected (uint32_t c)
{
	Gdk::Color gc;
	SORREL_UI_UTILS::set_color_from_rgba (gc, c);
	set_color (gc);
	// set_color changes the button without this signal, so it is emitted by hand for those who
	// wait for a user's choice.
	g_signal_emit_by_name (gobj (), "color-set");
}

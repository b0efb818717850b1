/* The editor's connections to the rest of the program that the mouse
 * handling needs, and its mouse-button bindings "editor-mouse". */
#include "editor/editor.h"

#include "guikit/bindings.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/location.h"

#include "app/i18n.h"
#include "app/sorrel_ui.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

void
Editor::setup_signal_hookups ()
{
	Guikit::UI* gui = Guikit::UI::instance ();
	RegionView::RegionViewGoingAway.connect (
		_hookup_connections, invalidator (*this), [this] (RegionView* rv) { catch_vanishing_regionview (rv); },
		gui);
	TimeAxisView::CatchDeletion.connect (
		_hookup_connections, invalidator (*this), [this] (TimeAxisView* tv) { lane_going_away (tv); }, gui);
	Guikit::Keyboard::ZoomVerticalModifierReleased.connect (
		sigc::mem_fun (*this, &Editor::zoom_vertical_modifier_released));
	if (SORREL_UI* ui = SORREL_UI::instance ()) {
		ui->Escape.connect (
			_hookup_connections, invalidator (*this), [this] () { escape (); }, gui);
	}
}

void
Editor::connect_location_signals ()
{
	Guikit::UI* gui = Guikit::UI::instance ();
	for (Kiln::Signal1<void, SORREL::Location*>* s :
	     { &SORREL::Location::StartChanged, &SORREL::Location::EndChanged, &SORREL::Location::Changed }) {
		s->connect (
			_hookup_connections, invalidator (*this),
			[this] (SORREL::Location* l) { location_changed (l); }, gui);
	}
}

void
Editor::parameter_changed (std::string const& key)
{
	edit_mode_parameter_changed (key);
}

/* the lanes show the time selection where they are selected */
void
Editor::time_selection_changed ()
{
	for (TimeAxisView* tv : _track_views) {
		tv->hide_selection ();
	}
	for (TimeAxisView* tv : _selection->tracks) {
		tv->show_selection (_selection->time);
	}
}

void
Editor::setup_button_bindings ()
{
	_button_bindings = new Guikit::Bindings ("editor-mouse");
	XMLNode const node = button_settings ();
	for (XMLNode const* c : node.children ()) {
		if (!_button_bindings->load_operation (*c)) {
			Kiln::error
				<< string_compose (
					   _ ("The editor's mouse-button binding \"%1\" is damaged and was left out."),
					   c->name ())
				<< endmsg;
		}
	}
}

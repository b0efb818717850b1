/* The editor's connections to the rest of the program that the mouse
 * handling needs, and its mouse-button bindings "editor-mouse". */
#include "editor/editor.h"

#include "guikit/bindings.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/session.h"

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
	_selection->TimeChanged.connect (sigc::mem_fun (*this, &Editor::time_selection_changed));
	_selection->TracksChanged.connect (sigc::mem_fun (*this, &Editor::track_selection_changed));
	_selection->RegionsChanged.connect (sigc::mem_fun (*this, &Editor::region_selection_changed));
	if (SORREL_UI* ui = SORREL_UI::instance ()) {
		ui->Escape.connect (
			_hookup_connections, invalidator (*this), [this] () { escape (); }, gui);
	}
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

/* A solo selection follows the selection it was made from, and ends with
 * it: soloing "nothing" would start the transport (Escape clears the
 * selection on its way to ending the solo). */
void
Editor::track_selection_changed ()
{
	if (!_session || !_session->solo_selection_active ()) {
		return;
	}
	if (_selection->tracks.empty () && _selection->regions.empty ()) {
		_session->solo_selection (SORREL::StripableList (), false);
	} else {
		play_solo_selection (false);
	}
}

void
Editor::region_selection_changed ()
{
	track_selection_changed ();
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

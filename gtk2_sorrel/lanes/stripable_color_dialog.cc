#include "lanes/stripable_color_dialog.h"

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

std::map<SORREL::Stripable*, StripableColorDialog*> StripableColorDialog::_showing;

StripableColorDialog::StripableColorDialog ()
	: _initial_color (0)
{
	Gtk::Settings::get_default ()->property_gtk_color_palette () =
		UIConfiguration::instance ().get_stripable_color_palette ();
	get_colorsel ()->set_has_palette (true);
}

StripableColorDialog::~StripableColorDialog ()
{
	reset ();
}

void
StripableColorDialog::reset ()
{
	hide ();
	_response_connection.disconnect ();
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
	reset ();
	_stripable = s;
	_showing[s.get ()] = this;
	_initial_color = s->presentation_info ().color ();
	/* the stripable going ends the choice */
	s->DropReferences.connect_same_thread (_connections, [this] () { reset (); });

	set_title (string_compose (_ ("Color Selection: %1"), s->name ()));
	Gdk::Color c;
	SORREL_UI_UTILS::set_color_from_rgba (c, _initial_color);
	get_colorsel ()->set_previous_color (c);
	get_colorsel ()->set_current_color (c);
	_response_connection = signal_response ().connect (sigc::mem_fun (*this, &StripableColorDialog::finish));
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
	boost::shared_ptr<SORREL::Stripable> s = _stripable;
	if (!s) {
		return;
	}
	if (response == Gtk::RESPONSE_OK) {
		uint32_t const c = SORREL_UI_UTILS::gdk_color_to_rgba (get_colorsel ()->get_current_color ());
		if (PublicEditor* ed = PublicEditor::instance ()) {
			for (TimeAxisView* tv : ed->get_selection ().tracks) {
				if (RouteUI* rui = dynamic_cast<RouteUI*> (tv)) {
					if (rui->route () && rui->route () != s) {
						rui->set_color (c);
					}
				}
			}
		}
		s->presentation_info ().set_color (c);
	} else {
		s->presentation_info ().set_color (_initial_color);
	}
	s->PresentationInfoChanged (); /* EMIT SIGNAL */
	reset ();
}

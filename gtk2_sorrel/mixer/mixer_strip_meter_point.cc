/* MixerStrip: its meter point button and the level meter's menu of meter types. */
#include "mixer/mixer_strip.h"

#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "guikit/utils.h"
#include "kiln/compose.h"
#include "sorrel/audio_track.h"
#include "sorrel/meter.h"
#include "sorrel/midi_track.h"
#include "sorrel/send.h"

#include "config/i18n.h"
#include "config/utils.h"
#include "strip/meter_scales.h"

using namespace SORREL;

// Names the route's meter point for its button, and builds the level meter's menu, from which
// meter point and type are set on the route. A right press reaches popup_level_meter_menu, whose
// items call set_meter_point and set_meter_type. Both setters do nothing while
// suspend_menu_callbacks is set, which is how the menu can mark its current entries without
// changing the route. Apart from the text and the meter update, the methods here need a route.
std::string
MixerStrip::meter_point_string (MeterPoint mp) const
{
	if (width != Wide) {
		return std::string ();
	}
	switch (mp) {
	case MeterInput:
		return _ ("In");
	case MeterPreFader:
		return _ ("Pre");
	case MeterPostFader:
		return _ ("Post");
	case MeterOutput:
		return _ ("Out");
	default:
		return _ ("Custom");
	}
}

void
MixerStrip::set_meter_point (MeterPoint mp)
{
	if (suspend_menu_callbacks) {
		return;
	}
	_route->set_meter_point (mp, false);
}

void
MixerStrip::set_meter_type (MeterType t)
{
	if (suspend_menu_callbacks) {
		return;
	}
	_route->set_meter_type (t);
}

void
MixerStrip::add_level_meter_item_point (Gtk::Menu_Helpers::MenuList& items, Gtk::RadioMenuItem::Group& group,
					std::string const& name, MeterPoint mp)
{
	using namespace Gtk::Menu_Helpers;
	items.push_back (RadioMenuElem (group, name, [this, mp] () { set_meter_point (mp); }));
	// The item just added is the list's last; marking it may run its callback, hence the
	// suspension during building.
	Gtk::RadioMenuItem* i = dynamic_cast<Gtk::RadioMenuItem*> (&items.back ());
	i->set_active (_route->meter_point () == mp);
}

void
MixerStrip::add_level_meter_item_type (Gtk::Menu_Helpers::MenuList& items, Gtk::RadioMenuItem::Group& group,
				       std::string const& name, MeterType t)
{
	using namespace Gtk::Menu_Helpers;
	items.push_back (RadioMenuElem (group, name, [this, t] () { set_meter_type (t); }));
	Gtk::RadioMenuItem* i = dynamic_cast<Gtk::RadioMenuItem*> (&items.back ());
	i->set_active (_route->meter_type () == t);
}

int
MixerStrip::strip_kind () const
{
	// Asked first, because the master is no track either and would come out as 3.
	if (_route->is_master ()) {
		return 4;
	}
	if (!is_audio_track () && !is_midi_track ()) {
		return 3;
	}
	if (is_midi_track ()) {
		return 2;
	}
	return 1;
}

void
MixerStrip::popup_level_meter_menu (GdkEventButton* ev)
{
	using namespace Gtk::Menu_Helpers;

	Gtk::Menu* m = SORREL_UI_UTILS::shared_popup_menu ();
	MenuList& items = m->items ();
	Gtk::RadioMenuItem::Group group;

	// The former value is kept and put back on both ways out, so a suspension already in force
	// outlasts this call.
	bool const was = suspend_menu_callbacks;
	suspend_menu_callbacks = true;

	add_level_meter_item_point (items, group, _ ("Input"), MeterInput);
	add_level_meter_item_point (items, group, _ ("Pre Fader"), MeterPreFader);
	add_level_meter_item_point (items, group, _ ("Post Fader"), MeterPostFader);
	add_level_meter_item_point (items, group, _ ("Output"), MeterOutput);
	add_level_meter_item_point (items, group, _ ("Custom"), MeterCustom);

	// With no audio channels to meter, the menu ends after the meter points and offers no types.
	if (gpm.meter_channels ().n_audio () == 0) {
		m->popup (ev->button, ev->time);
		suspend_menu_callbacks = was;
		return;
	}

	items.push_back (SeparatorElem ());
	// A group of its own: in the group above, choosing a type would clear the chosen meter point.
	Gtk::RadioMenuItem::Group tgroup;
	static MeterType const types[] = { MeterPeak,    MeterPeak0dB, MeterKrms,    MeterIEC1DIN,
					   MeterIEC1NOR, MeterIEC2BBC, MeterIEC2EBU, MeterK20,
					   MeterK14,     MeterK12,     MeterVU };
	for (MeterType t : types) {
		add_level_meter_item_type (items, tgroup, SorrelMeter::meter_type_string (t), t);
	}

	int const kind = strip_kind ();
	// Type, group and kind are taken as the menu opens and copied into the items, which run after
	// this method has returned. The bulk items therefore apply the type named in their labels.
	MeterType const cur = _route->meter_type ();
	std::string const label = SorrelMeter::meter_type_string (cur);
	RouteGroup* rg = _route->route_group ();

	items.push_back (SeparatorElem ());
	// The first argument picks the range: -1 the group, 0 all, otherwise a strip_kind value, so a
	// MIDI track's last item passes 2.
	items.push_back (MenuElem (string_compose (_ ("Change all in Group to %1"), label),
				   [rg, cur] () { SorrelMeter::SetMeterTypeMulti (-1, rg, cur); }));
	items.push_back (MenuElem (string_compose (_ ("Change all to %1"), label),
				   [rg, cur] () { SorrelMeter::SetMeterTypeMulti (0, rg, cur); }));
	items.push_back (MenuElem (string_compose (_ ("Change same track-type to %1"), label),
				   [rg, cur, kind] () { SorrelMeter::SetMeterTypeMulti (kind, rg, cur); }));

	m->popup (ev->button, ev->time);
	// popup returns while the menu is still open, so the user's choice comes after this and gets
	// through.
	suspend_menu_callbacks = was;
}

bool
MixerStrip::level_meter_button_press (GdkEventButton* ev)
{
	/* the meter point and type are the route's, not a send's */
	if (showing_send ()) {
		return false;
	}
	if (ev->button == 3) {
		popup_level_meter_menu (ev);
		return true;
	}
	// Other buttons are left to further handlers.
	return false;
}

void
MixerStrip::meter_changed ()
{
	meter_point_button.set_text (meter_point_string (_route->meter_point ()));
	gpm.setup_meters (0);
	// The peak shown was measured with the former point or type, so it starts afresh.
	gpm.reset_peak_display ();
}

void
MixerStrip::fast_update ()
{
	gpm.update_meters ();
}

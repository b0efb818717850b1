/* A MIDI lane's automation menu entries for the MIDI parameters its track
 * plays (the bender, channel pressure, the controllers and polyphonic
 * pressure, by channel), and the child lanes of those parameters, which
 * show the controller data of the lane's regions. */
#include "midi/midi_time_axis.h"

#include <glibmm/markup.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/label.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "notewire/midnam.h"
#include "sorrel/event_type_map.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"

#include "config/i18n.h"
#include "lanes/automation_time_axis.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/track_view_list.h"

using namespace Gtk::Menu_Helpers;

namespace {

/* the lowest channel of the mask, or -1 */
int
lowest_channel (uint16_t mask)
{
	// Channels count from 0 here and in the parameters, while labels add 1: a mask of 0x0024 gives
	// 2, which the menus show as channel 3.
	for (int c = 0; c < 16; ++c) {
		if (mask & (1 << c)) {
			return c;
		}
	}
	return -1;
}

/* none or one against two or more is all that matters */
int
channel_count (uint16_t mask)
{
	int n = 0;
	// The scan stops at the second set bit, so 2 means "two or more": 0x0007 and 0xffff both give
	// 2.
	for (int c = 0; c < 16 && n < 2; ++c) {
		n += (mask >> c) & 1;
	}
	return n;
}

// GTK shows a label's tags as plain text until markup is switched on, so an item whose text holds
// tags has to pass through here after it is added. An item whose child is not a label is left
// alone.
void
use_markup (Gtk::MenuItem& item)
{
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (item.get_child ())) {
		l->set_use_markup (true);
	}
}

// The name given to a new automation lane. Controller 7 on channel 0 becomes "Controller 7 [1]";
// the other MIDI types named here need no id, and the rest fall back to the parameter's symbol.
std::string
describe (Tessera::Parameter const& p)
{
	switch (p.type ()) {
	case SORREL::MidiCCAutomation:
		return string_compose (_ ("Controller %1 [%2]"), p.id (), (int) p.channel () + 1);
	case SORREL::MidiPitchBenderAutomation:
		return string_compose (_ ("Bender [%1]"), (int) p.channel () + 1);
	case SORREL::MidiChannelPressureAutomation:
		return string_compose (_ ("Pressure [%1]"), (int) p.channel () + 1);
	case SORREL::MidiPgmChangeAutomation:
		return string_compose (_ ("Program Change [%1]"), (int) p.channel () + 1);
	case SORREL::MidiNotePressureAutomation:
		return string_compose (_ ("Polyphonic Pressure [%1]"), (int) p.channel () + 1);
	default:
		return SORREL::EventTypeMap::instance ().to_symbol (p);
	}
}

} // namespace

uint16_t
MidiTimeAxisView::playback_channel_mask () const
{
	boost::shared_ptr<SORREL::MidiTrack> t = midi_track ();
	// A bus has no track to ask and counts as playing all sixteen channels, so its menus take the
	// multi-channel form.
	return t ? t->playback_channel_mask () : 0xffff;
}

void
MidiTimeAxisView::drop_controller_menu ()
{
	/* the menu goes with its items; the maps only point at them */
	_controller_items.clear ();
	// Deleting null does nothing, so this may run before a menu was ever built. The null pointer
	// left behind is what makes build_controller_menu build again instead of returning early.
	delete _controller_menu;
	_controller_menu = nullptr;
}

void
MidiTimeAxisView::set_channel_mode (SORREL::ChannelMode, uint16_t)
{
	// Both arguments are ignored: the mask is read back from the track, so lanes and menus follow
	// the same value.
	const uint16_t mask = playback_channel_mask ();
	bool changed = false;
	// Up to sixteen lanes per controller may change here, so redraws are held back during the loop
	// and one is requested at the end, if a lane reported a change.
	suppress_redraw = true;
	for (uint32_t c = 0; c < 127; ++c) {
		for (uint8_t n = 0; n < 16; ++n) {
			boost::shared_ptr<AutomationTimeAxisView> lane =
				automation_child (Tessera::Parameter (SORREL::MidiCCAutomation, n, c));
			// Only lanes that exist are shown or hidden; a channel that starts to play gets no new
			// lanes from this.
			if (lane) {
				changed |= lane->set_marked_for_display (mask & (1 << n));
			}
		}
	}
	suppress_redraw = false;
	/* rebuilt for the channels now played */
	drop_controller_menu ();
	if (changed) {
		request_redraw ();
	}
}

void
MidiTimeAxisView::build_automation_action_menu (bool for_selection)
{
	/* the old menu's items would destroy the submenus we keep */
	for (Gtk::Menu* kept : { _controller_menu, _poly_pressure_menu }) {
		if (kept && kept->get_attach_widget ()) {
			kept->detach ();
		}
	}
	// These items belong to the menu about to be replaced, so their pointers are dropped before
	// the route lane rebuilds it. The controller items stay mapped, because their menu is kept
	// from one build to the next.
	_channel_command_items.clear ();

	RouteTimeAxisView::build_automation_action_menu (for_selection);

	MenuList& items = automation_action_menu ()->items ();
	const uint16_t mask = playback_channel_mask ();
	// Past this point at least one channel is played. The steps below count on that: with an empty
	// mask add_channel_command_menu_item adds nothing, and items.back () would then be the
	// separator.
	if (mask == 0) {
		items.push_back (MenuElem (string_compose ("<i>%1</i>", _ ("No MIDI Channels selected"))));
		use_markup (items.back ());
		return;
	}
	// The bender and the two pressure entries can be used only when the menu acts on a single
	// lane, either because it was not opened for the selection or because one track is selected.
	const bool single = !for_selection || editor.get_selection ().tracks.size () == 1;

	items.push_back (SeparatorElem ());
	add_channel_command_menu_item (items, _ ("Bender"), SORREL::MidiPitchBenderAutomation, 0);
	items.back ().set_sensitive (single);
	add_channel_command_menu_item (items, _ ("Pressure"), SORREL::MidiChannelPressureAutomation, 0);
	items.back ().set_sensitive (single);

	build_controller_menu ();
	items.push_back (MenuElem (_ ("Controllers"), *_controller_menu));

	if (!_poly_pressure_menu) {
		_poly_pressure_menu = new Gtk::Menu;
		_poly_pressure_menu->set_name ("SorrelContextMenu");
	}
	items.push_back (MenuElem (_ ("Polyphonic Pressure"), *_poly_pressure_menu));
	items.back ().set_sensitive (single);
}

// Adds the item and returns it for the caller to file in the map that automation_child_menu_item
// searches. The menu owns the item, so that pointer lasts only as long as the menu does. A
// parameter with no lane yet starts unticked; ticking it goes through toggle_automation_track.
Gtk::CheckMenuItem*
MidiTimeAxisView::add_toggle_item (MenuList& items, std::string const& label, Tessera::Parameter const& param,
				   bool markup)
{
	items.push_back (CheckMenuElem (label));
	// The element just pushed is a check item, which is why the static cast holds.
	Gtk::CheckMenuItem* item = static_cast<Gtk::CheckMenuItem*> (&items.back ());
	if (markup) {
		use_markup (*item);
	}
	boost::shared_ptr<AutomationTimeAxisView> child = automation_child (param);
	item->set_active (child && child->marked_for_display ());
	/* after the tick, so that setting it changes no lane */
	item->signal_toggled ().connect ([this, param] () { toggle_automation_track (param); });
	return item;
}

void
MidiTimeAxisView::add_channel_command_menu_item (MenuList& items, std::string const& label, SORREL::AutomationType type,
						 uint8_t command)
{
	const uint16_t mask = playback_channel_mask ();
	// One played channel gives a plain check item, more give a submenu. With mask 0x0003 the
	// submenu holds the two "all channels" entries, then "Channel 1" and "Channel 2".
	if (channel_count (mask) < 2) {
		const int chn = lowest_channel (mask);
		if (chn < 0) {
			return;
		}
		const Tessera::Parameter param (type, chn, command);
		_channel_command_items[param] = add_toggle_item (items, label, param, false);
		return;
	}
	// A managed menu is deleted along with the item it is attached to at the end, so it is not
	// kept in a member.
	Gtk::Menu* chn_menu = manage (new Gtk::Menu);
	chn_menu->set_name ("SorrelContextMenu");
	MenuList& chn_items = chn_menu->items ();
	// Channel 0 only fills the slot: change_all_channel_tracks_visibility uses the type and id and
	// goes through the played channels itself.
	const Tessera::Parameter all (type, 0, command);
	chn_items.push_back (MenuElem (_ ("Hide all channels"),
				       [this, all] () { change_all_channel_tracks_visibility (false, all); }));
	chn_items.push_back (MenuElem (_ ("Show all channels"),
				       [this, all] () { change_all_channel_tracks_visibility (true, all); }));
	for (int c = 0; c < 16; ++c) {
		if (mask & (1 << c)) {
			const Tessera::Parameter param (type, c, command);
			_channel_command_items[param] =
				add_toggle_item (chn_items, string_compose (_ ("Channel %1"), c + 1), param, false);
		}
	}
	items.push_back (MenuElem (label, *chn_menu));
}

// Used when fewer than two channels are played, so the channel goes into the label: controller 7
// named "Volume" on channel 0 reads "7: Volume [1]", with the number in bold.
void
MidiTimeAxisView::add_single_channel_controller_item (MenuList& items, int controller, std::string const& name)
{
	const int chn = lowest_channel (playback_channel_mask ());
	if (chn < 0) {
		return;
	}
	const Tessera::Parameter param (SORREL::MidiCCAutomation, chn, controller);
	/* a device file's name may hold "&" or "<": text inside the markup */
	_controller_items[param] = add_toggle_item (
		items, string_compose ("<b>%1</b>: %2 [%3]", controller, Glib::Markup::escape_text (name), chn + 1),
		param, true);
}

void
MidiTimeAxisView::add_multi_channel_controller_item (MenuList& items, int controller, std::string const& name)
{
	const uint16_t mask = playback_channel_mask ();
	Gtk::Menu* chn_menu = manage (new Gtk::Menu);
	chn_menu->set_name ("SorrelContextMenu");
	MenuList& chn_items = chn_menu->items ();
	const Tessera::Parameter all (SORREL::MidiCCAutomation, 0, controller);
	chn_items.push_back (MenuElem (_ ("Hide all channels"),
				       [this, all] () { change_all_channel_tracks_visibility (false, all); }));
	chn_items.push_back (MenuElem (_ ("Show all channels"),
				       [this, all] () { change_all_channel_tracks_visibility (true, all); }));
	for (int c = 0; c < 16; ++c) {
		if (mask & (1 << c)) {
			const Tessera::Parameter param (SORREL::MidiCCAutomation, c, controller);
			_controller_items[param] =
				add_toggle_item (chn_items, string_compose (_ ("Channel %1"), c + 1), param, false);
		}
	}
	// The submenu is attached only once it is filled. Its title carries the number and name, so
	// the channel items inside need neither markup nor escaping.
	items.push_back (
		MenuElem (string_compose ("<b>%1</b>: %2", controller, Glib::Markup::escape_text (name)), *chn_menu));
	use_markup (items.back ());
}

void
MidiTimeAxisView::build_controller_menu ()
{
	if (_controller_menu) {
		return;
	}
	_controller_menu = new Gtk::Menu;
	_controller_menu->set_name ("SorrelContextMenu");
	MenuList& items = _controller_menu->items ();
	// The choice between check items and channel submenus is fixed when the menu is built, which
	// is why set_channel_mode has to drop the menu when the channels change.
	const bool multi = channel_count (playback_channel_mask ()) >= 2;
	auto add = [this, multi] (MenuList& to, int controller, std::string const& name) {
		if (multi) {
			add_multi_channel_controller_item (to, controller, name);
		} else {
			add_single_channel_controller_item (to, controller, name);
		}
	};
	// MIDI uses controllers 0 and 32 for bank select; they get no entry here, and
	// show_all_automation passes over them too.
	auto bank_select = [] (int c) { return c == 0 || c == 32; };

	std::shared_ptr<MIDI::Name::MasterDeviceNames> names = get_device_names ();
	if (names && !names->control_lists.empty ()) {
		size_t total = 0;
		for (auto const& l : names->control_lists) {
			total += l.second.size ();
		}
		// The total runs over all of the model's lists, bank select included, so two lists of 16
		// are grouped as well. Each list still gets submenus of its own.
		const bool grouped = total >= 32;
		for (auto const& l : names->control_lists) {
			Gtk::Menu* group = nullptr;
			uint16_t first = 0, last = 0;
			int count = 0;
			MIDI::Name::ControlNameList const& list = l.second;
			for (auto c = list.begin (); c != list.end (); ++c) {
				const uint16_t num = c->second.number;
				if (!bank_select (num)) {
					MenuList* target = &items;
					if (grouped) {
						// The submenu is made at the first controller that gets an entry, so a
						// list holding nothing but bank select leaves no empty submenu behind.
						if (!group) {
							group = manage (new Gtk::Menu);
							group->set_name ("SorrelContextMenu");
							first = num;
						}
						target = &group->items ();
					}
					add (*target, num, c->second.name);
					last = num;
				}
				if (grouped && group) {
					++count;
					// A group closes after 32 counted entries, at a number below its first, or at
					// the end of the list. Bank select counts once a group is open but does not
					// move last. A list numbered 0 to 127 in order skips 0, opens at 1 and closes
					// at 32, labelled "Controllers 1-31"; then come 33-64, 65-96 and 97-127.
					// Closing at the list's end means an open group is always attached to an item.
					if (count == 32 || num < first || std::next (c) == list.end ()) {
						items.push_back (MenuElem (
							string_compose (_ ("Controllers %1-%2"), first, last), *group));
						group = nullptr;
						count = 0;
					}
				}
			}
		}
		return;
	}

	// Without named controllers the menu falls back to four fixed blocks of 32 numbers with
	// generic names.
	for (int b = 0; b < 128; b += 32) {
		Gtk::Menu* block = manage (new Gtk::Menu);
		block->set_name ("SorrelContextMenu");
		for (int c = b; c < b + 32; ++c) {
			if (!bank_select (c)) {
				add (block->items (), c, string_compose (_ ("Controller %1"), c));
			}
		}
		// The first two blocks begin with a bank select number that was left out, so their titles
		// start one higher: 1-31, 33-63, 64-95, 96-127.
		const int from = b < 64 ? b + 1 : b;
		items.push_back (MenuElem (string_compose (_ ("Controllers %1-%2"), from, b + 31), *block));
	}
}

void
MidiTimeAxisView::change_all_channel_tracks_visibility (bool shown, Tessera::Parameter const& param)
{
	const uint16_t mask = playback_channel_mask ();
	for (int c = 0; c < 16; ++c) {
		if (!(mask & (1 << c))) {
			continue;
		}
		/* the item's toggle shows, makes or hides the channel's lane */
		if (Gtk::CheckMenuItem* item =
			    automation_child_menu_item (Tessera::Parameter (param.type (), c, param.id ()))) {
			// GTK emits the toggle only when the state really changes, so channels already as
			// wanted are left untouched. A channel without a menu item is skipped.
			item->set_active (shown);
		}
	}
}

Gtk::CheckMenuItem*
MidiTimeAxisView::automation_child_menu_item (Tessera::Parameter const& param)
{
	// The route lane's own items come first, then the controllers, then the bender and pressure
	// items. The maps are searched with find, since operator[] would insert a null entry for an
	// unknown parameter.
	if (Gtk::CheckMenuItem* i = RouteTimeAxisView::automation_child_menu_item (param)) {
		return i;
	}
	auto c = _controller_items.find (param);
	if (c != _controller_items.end ()) {
		return c->second;
	}
	auto cc = _channel_command_items.find (param);
	return cc == _channel_command_items.end () ? nullptr : cc->second;
}

void
MidiTimeAxisView::create_automation_child (Tessera::Parameter const& param, bool show)
{
	// Sorts the parameter by who makes its lane: the route lane for gain, trim, mute and pan, this
	// code for the MIDI types that break out of the switch.
	switch (param.type ()) {
	case SORREL::NullAutomation:
		return;
	case SORREL::GainAutomation:
	case SORREL::TrimAutomation:
	case SORREL::MuteAutomation:
	case SORREL::PanAzimuthAutomation:
	case SORREL::PanElevationAutomation:
	case SORREL::PanWidthAutomation:
		RouteTimeAxisView::create_automation_child (param, show);
		return;
	case SORREL::PluginAutomation:
		return;
	case SORREL::BusSendLevel:
		// A send level is passed on as plain gain, so it shares the lane of that parameter.
		RouteTimeAxisView::create_automation_child (Tessera::Parameter (SORREL::GainAutomation), show);
		return;
	case SORREL::MidiCCAutomation:
	case SORREL::MidiPgmChangeAutomation:
	case SORREL::MidiPitchBenderAutomation:
	case SORREL::MidiChannelPressureAutomation:
	case SORREL::MidiNotePressureAutomation:
	case SORREL::MidiSystemExclusiveAutomation:
		break;
	default:
		Kiln::error << "MidiTimeAxisView: unknown automation child "
			    << SORREL::EventTypeMap::instance ().to_symbol (param) << endmsg;
		return;
	}

	// A parameter has at most one lane. Asking again only sets whether it is shown, so callers may
	// pass parameters that already have lanes.
	if (boost::shared_ptr<AutomationTimeAxisView> existing = automation_child (param)) {
		existing->set_marked_for_display (show);
		if (!suppress_redraw) {
			request_redraw ();
		}
		return;
	}
	/* no control of the route's: the data is the regions', so the lane
	 * shows them; the route still names the lane's saved state */
	boost::shared_ptr<AutomationTimeAxisView> child (
		new AutomationTimeAxisView (_session, _route, boost::dynamic_pointer_cast<SORREL::Automatable> (_route),
					    boost::shared_ptr<SORREL::AutomationControl> (), param, editor, *this, true,
					    lane_canvas, describe (param)));
	// Regions drawn before this lane existed hand over their ghosts here; those that appear later
	// do so as they are added.
	if (_view) {
		_view->foreach_regionview ([&child] (RegionView* rv) { child->add_ghost (rv); });
	}
	add_automation_child (param, child, show);
	if (selected ()) {
		reshow_selection (editor.get_selection ().time);
	}
}

void
MidiTimeAxisView::show_region_automation ()
{
	boost::shared_ptr<SORREL::MidiTrack> t = midi_track ();
	// A bus has no track and so no playlist, and leaves here without making lanes.
	boost::shared_ptr<SORREL::Playlist> pl = t ? t->playlist () : boost::shared_ptr<SORREL::Playlist> ();
	if (!pl) {
		return;
	}
	// Gathered in a set first, so a controller used by ten regions is asked for once. Regions that
	// are not MIDI or have no source add nothing.
	std::set<Tessera::Parameter> params;
	for (boost::shared_ptr<SORREL::Region> const& r : pl->region_list ()) {
		boost::shared_ptr<SORREL::MidiRegion> mr = boost::dynamic_pointer_cast<SORREL::MidiRegion> (r);
		if (mr && mr->midi_source ()) {
			std::set<Tessera::Parameter> const got = mr->midi_source ()->model ().contained_automation ();
			params.insert (got.begin (), got.end ());
		}
	}
	for (Tessera::Parameter const& p : params) {
		create_automation_child (p, true);
	}
}

void
MidiTimeAxisView::show_existing_automation (bool apply_to_selection)
{
	if (apply_to_selection) {
		// Walks a list of its own rather than the selection's, so the loop does not depend on the
		// selection staying as it is while lanes are made. Each lane is called with false, which
		// ends the recursion, and this lane is included only if it is selected.
		for (TimeAxisView* tv : TrackViewList (editor.get_selection ().tracks)) {
			if (MidiTimeAxisView* m = dynamic_cast<MidiTimeAxisView*> (tv)) {
				m->show_existing_automation (false);
			}
		}
		return;
	}
	show_region_automation ();
	RouteTimeAxisView::show_existing_automation (false);
}

void
MidiTimeAxisView::show_all_automation (bool apply_to_selection)
{
	if (apply_to_selection) {
		for (TimeAxisView* tv : TrackViewList (editor.get_selection ().tracks)) {
			if (MidiTimeAxisView* m = dynamic_cast<MidiTimeAxisView*> (tv)) {
				m->show_all_automation (false);
			}
		}
		return;
	}
	if (midi_track ()) {
		show_region_automation ();
		std::shared_ptr<MIDI::Name::MasterDeviceNames> names = get_device_names ();
		// Lanes for named controllers are made only under a specific model that has control lists.
		// Under "Generic" a track shows just the controllers its regions hold data for, besides
		// the route's own automation.
		if (gui_property ("midnam-model-name") != "Generic" && names && !names->control_lists.empty ()) {
			std::string const mode = gui_property ("midnam-custom-device-mode");
			const uint16_t mask = playback_channel_mask ();
			for (int c = 0; c < 16; ++c) {
				if (!(mask & (1 << c))) {
					continue;
				}
				// The device mode and the channel together pick the name set, which names the
				// control list to use, so two channels may get different controllers. If channel
				// 0's list holds 0, 1 and 7, lanes are made for 1 and 7.
				MIDI::Name::ChannelNameSet const* set = names->channel_name_set_by_channel (mode, c);
				if (!set) {
					continue;
				}
				auto list = names->control_lists.find (set->control_list);
				if (list == names->control_lists.end ()) {
					continue;
				}
				for (auto const& ctl : list->second) {
					if (ctl.second.number != 0 && ctl.second.number != 32) {
						create_automation_child (Tessera::Parameter (SORREL::MidiCCAutomation,
											     c, ctl.second.number),
									 true);
					}
				}
			}
		}
	}
	// Runs for a bus too, which skips the MIDI part above and shows only what the route lane has.
	RouteTimeAxisView::show_all_automation (false);
}

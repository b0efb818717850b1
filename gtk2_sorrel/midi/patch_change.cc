/*
 * Shows patch changes and sysex events of a MIDI region as flags on the canvas. A PatchChange
 * listens to its flag's events and turns clicks, keys, scrolling and menu choices into calls on
 * the region view, which carries out the edit. Its popup menu is filled at first use from the
 * instrument's patch names for the patch's channel. A SysEx only displays its flag.
 */
#include "midi/patch_change.h"

#include <glibmm/regex.h>
#include <gtkmm/menuitem.h>

#include "guikit/keyboard.h"
#include "sorrel/instrument_info.h"
#include "tableau/flag.h"

#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/drag.h"
#include "lanes/mouse_cursors.h"
#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "midi/midi_region_view.h"
#include "midi/patch_change_drag.h"

PatchChange::PatchChange (MidiRegionView& region, SorrelCanvas::Container* parent, std::string const& text,
			  double height, double x, double y, SORREL::InstrumentInfo& info, PatchChangePtr patch,
			  uint32_t outline_color, uint32_t fill_color)
	: _region (region)
	, _info (info)
	, _patch (patch)
	, _flag (new SorrelCanvas::Flag (parent, height, outline_color, fill_color, SorrelCanvas::Duple (x, y), true))
{
	_flag->set_name (text);
	_flag->Event.connect (sigc::mem_fun (*this, &PatchChange::event_handler));
	_flag->set_font_description (
		SORREL_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_SmallFont ().to_string ()));
	_flag->set_text (text);
}

PatchChange::~PatchChange ()
{
	// The flag's signal goes with it, so event_handler can't be called on a destroyed object.
	delete _flag;
}

void
PatchChange::show ()
{
	_flag->show ();
}

void
PatchChange::hide ()
{
	_flag->hide ();
}

void
PatchChange::set_height (double h)
{
	_flag->set_height (h);
}

void
PatchChange::move (SorrelCanvas::Duple d)
{
	_flag->move (d);
}

// Meant to run once, which event_handler sees to: the items are appended to _popup, so a second
// run would list each patch twice. With no names for the channel the menu stays empty.
void
PatchChange::initialize_popup_menus ()
{
	std::shared_ptr<MIDI::Name::ChannelNameSet> set = _info.get_patches (_patch->channel ());
	if (!set || set->banks.empty ()) {
		return;
	}
	auto item_for = [this] (Gtk::Menu& m, std::string const& label, bool mnemonic, MIDI::Name::Patch const& p) {
		Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (label, mnemonic));
		const MIDI::Name::PatchPrimaryKey key (p.bank < 0 ? 0 : p.bank, p.program);
		// The key is captured by value because p belongs to the name set, which this menu does not
		// keep. A negative bank counts as bank 0, so bank -1 with program 5 gives the key (0, 5).
		i->signal_activate ().connect ([this, key] () { on_patch_menu_selected (key); });
		m.append (*i);
	};
	if (set->banks.size () == 1) {
		/* one bank: the patches' names as they are, underscores and all */
		for (MIDI::Name::Patch const& p : set->banks.front ().patches) {
			item_for (_popup, p.name, false, p);
		}
	} else {
		// These labels are made with mnemonics on, where GTK takes an underscore as the mark of
		// the shortcut letter and does not show it; "Grand_Piano" therefore becomes "Grand Piano".
		Glib::RefPtr<Glib::Regex> underscores = Glib::Regex::create ("_");
		for (MIDI::Name::PatchBank const& b : set->banks) {
			Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
			for (MIDI::Name::Patch const& p : b.patches) {
				item_for (*sub, underscores->replace (p.name, 0, " ", Glib::REGEX_MATCH_NOTEMPTY), true,
					  p);
			}
			Gtk::MenuItem* bank = Gtk::manage (new Gtk::MenuItem (
				underscores->replace (b.name, 0, " ", Glib::REGEX_MATCH_NOTEMPTY), true));
			bank->set_submenu (*sub);
			_popup.append (*bank);
		}
	}
	_popup.show_all ();
}

void
PatchChange::on_patch_menu_selected (MIDI::Name::PatchPrimaryKey const& key)
{
	_region.change_patch_change (*this, key);
}

// Returns true for an event that is used up here and false for one that others may still handle.
// Outside internal editing the flag reacts to nothing.
bool
PatchChange::event_handler (GdkEvent* ev)
{
	PublicEditor& e = _region.get_time_axis_view ().editor;
	if (!e.internal_editing ()) {
		return false;
	}
	switch (ev->type) {
	case GDK_BUTTON_PRESS: {
		GdkEventButton* b = &ev->button;
		if (e.current_mouse_mode () == Editing::MouseContent) {
			// The delete and edit gestures are tested before the plain button, since a binding
			// that uses button 1 would otherwise start a drag. In other modes a press can only
			// open the menu.
			if (Guikit::Keyboard::is_delete_event (b)) {
				// Nothing of this object is touched after the call, in case the region view
				// destroys it there.
				_region.delete_patch_change (this);
				return true;
			}
			if (Guikit::Keyboard::is_edit_event (b)) {
				_region.edit_patch_change (this);
				return true;
			}
			if (b->button == 1) {
				if (e.drags ()) {
					e.drags ()->set (new PatchChangeDrag (&e, this, &_region), ev,
							 e.cursors ()->invalid ());
				}
				return true;
			}
		}
		if (Guikit::Keyboard::is_context_menu_event (b)) {
			if (!_popup_initialized) {
				initialize_popup_menus ();
				_popup_initialized = true;
			}
			_popup.popup (b->button, b->time);
			return true;
		}
		return false;
	}
	case GDK_KEY_PRESS: {
		int delta = 0;
		switch (ev->key.keyval) {
		case 0xff52: /* Up */
		case 0xff97: /* KP_Up */
		case 0x8fc:  /* uparrow */
			delta = 1;
			break;
		case 0xff54: /* Down */
		case 0xff99: /* KP_Down */
		case 0x8fe:  /* downarrow */
			delta = -1;
			break;
		default:
			return false;
		}
		// The modifier only sets the flag passed on; the direction comes from delta, 1 for up and
		// -1 for down, as with the scroll wheel below.
		_region.step_patch (
			*this,
			Guikit::Keyboard::modifier_state_contains (ev->key.state, Guikit::Keyboard::TertiaryModifier),
			delta);
		return true;
	}
	case GDK_KEY_RELEASE:
		if (ev->key.keyval == 0xff08 || ev->key.keyval == 0xffff) {
			_region.delete_patch_change (this);
		}
		return false;
	case GDK_ENTER_NOTIFY:
		_region.patch_entered (this);
		return false;
	case GDK_LEAVE_NOTIFY:
		_region.patch_left (this);
		return false;
	case GDK_SCROLL:
		// Sideways scrolling is passed on, so it can still reach whatever else handles it.
		if (ev->scroll.direction == GDK_SCROLL_UP || ev->scroll.direction == GDK_SCROLL_DOWN) {
			_region.step_patch (*this,
					    Guikit::Keyboard::modifier_state_contains (
						    ev->scroll.state, Guikit::Keyboard::TertiaryModifier),
					    ev->scroll.direction == GDK_SCROLL_UP ? 1 : -1);
			return true;
		}
		return false;
	default:
		return false;
	}
}

// Connects no event handler and does not keep the region view. The colours come from the UI
// configuration, whereas a PatchChange is given its own by the caller.
SysEx::SysEx (MidiRegionView&, SorrelCanvas::Container* parent, std::string& text, double height, double x, double y,
	      boost::shared_ptr<Event> event)
	: _flag (new SorrelCanvas::Flag (parent, height, UIConfiguration::instance ().color ("midi sysex outline"),
					 UIConfiguration::instance ().color_mod ("midi sysex fill", "midi sysex fill"),
					 SorrelCanvas::Duple (x, y), false))
	, _event (event)
{
	_flag->set_text (text);
}

SysEx::~SysEx ()
{
	_event.reset ();
	_flag = nullptr;
}

void
SysEx::show ()
{
	_flag->show ();
}

void
SysEx::hide ()
{
	_flag->hide ();
}

/* PatchChange: the flag of one patch change of a MIDI region's model,
 * named after the instrument's patch, edited in place: the arrow keys and
 * the wheel step the program (the bank with the tertiary modifier), a
 * context click offers the instrument's patches, an edit click opens the
 * patch-change dialog, a delete click or Delete removes it, and button 1
 * drags it along the region.
 *
 * SysEx: the flag of one system message, its bytes in hexadecimal; for
 * display only.
 *
 * The region view makes them and keeps them by their model objects. GUI
 * thread only. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <gtkmm/menu.h>

#include "notewire/midnam.h"
#include "sorrel/midi_source.h"
#include "tableau/types.h"

class MidiRegionView;

namespace SORREL {
class InstrumentInfo;
}

namespace SorrelCanvas {
class Container;
class Flag;
} // namespace SorrelCanvas

class PatchChange
{
public:
	typedef SORREL::MidiModel::PatchChangePtr PatchChangePtr;

	PatchChange (MidiRegionView&, SorrelCanvas::Container* parent, std::string const& text, double height, double x,
		     double y, SORREL::InstrumentInfo&, PatchChangePtr, uint32_t outline_color, uint32_t fill_color);
	~PatchChange ();
	PatchChange (PatchChange const&) = delete;
	PatchChange& operator= (PatchChange const&) = delete;

	PatchChangePtr const& patch () const { return _patch; }
	SorrelCanvas::Flag* flag () const { return _flag; }

	void show ();
	void hide ();
	void set_height (double);
	/* relative: a drag moves the flag with the pointer */
	void move (SorrelCanvas::Duple delta);

	bool event_handler (GdkEvent*);
	/* the instrument's patches of the channel: one bank's directly, more
	 * banks' in a submenu each */
	void initialize_popup_menus ();
	void on_patch_menu_selected (MIDI::Name::PatchPrimaryKey const&);
	Gtk::Menu& popup_menu () { return _popup; }

private:
	MidiRegionView& _region;
	SORREL::InstrumentInfo& _info;
	PatchChangePtr _patch;
	Gtk::Menu _popup;
	bool _popup_initialized = false;
	SorrelCanvas::Flag* _flag;
};

class SysEx
{
public:
	typedef SORREL::MidiModel::Event Event;

	SysEx (MidiRegionView&, SorrelCanvas::Container* parent, std::string& text, double height, double x, double y,
	       boost::shared_ptr<Event> event);
	/* the flag is its container's to delete */
	~SysEx ();
	SysEx (SysEx const&) = delete;
	SysEx& operator= (SysEx const&) = delete;

	SorrelCanvas::Flag* flag () const { return _flag; }
	boost::shared_ptr<Event> const& event () const { return _event; }
	void show ();
	void hide ();

private:
	SorrelCanvas::Flag* _flag;
	boost::shared_ptr<Event> _event;
};

/* NoteBase, Note, Hit: the canvas items of the notes a MIDI region view
 * shows. A Note is a rectangle from the note's start to its end (a lane
 * in sustained note mode), a Hit a diamond centred on the note's start (a
 * lane in percussive mode). The base holds what both share: the model
 * note and the region view, the selected and valid flags, the colour
 * rules (by velocity, by channel or by the track's colour). The region
 * view creates, places and deletes the items; the editor finds one under
 * a canvas item by the data key "notebase".
 *
 * GUI thread only; the class-wide colour state is shared without a lock. */
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>
#include <gdk/gdk.h>
#include <sigc++/trackable.h>

#include "guikit/colors.h"
#include "horolog/beats.h"
#include "tableau/polygon.h"
#include "tableau/types.h"
#include "tessera/note.h"

class MidiRegionView;

namespace SorrelCanvas {
class Container;
class Item;
class Note;
class Polygon;
class Rectangle;
class Text;
} // namespace SorrelCanvas

class NoteBase : public sigc::trackable
{
public:
	typedef Tessera::Note<Horolog::Beats> NoteType;
	typedef boost::shared_ptr<NoteType> NotePtr;

	NoteBase (MidiRegionView&, bool with_events, NotePtr const&);
	virtual ~NoteBase ();

	/* on the item that shows the note */
	virtual void show ();
	virtual void hide ();
	virtual void set_outline_color (uint32_t) = 0;
	virtual void set_fill_color (uint32_t) = 0;
	virtual void set_ignore_events (bool);
	virtual double x0 () const = 0;
	virtual double y0 () const = 0;
	virtual double x1 () const = 0;
	virtual double y1 () const = 0;

	/* the item shows the note; tagged "notebase" for the editor, which
	 * gets its pointer events (unless made without events) */
	void set_item (SorrelCanvas::Item*);

	/* wide enough for its ends to be dragged; a hit never is */
	virtual bool big_enough_to_trim () const;
	/* where the pointer last was across the item's box, 0 at its left
	 * (top) edge and 1 at its right (bottom); -1 after it left */
	double mouse_x_fraction () const { return _mouse_x_fraction; }
	double mouse_y_fraction () const { return _mouse_y_fraction; }
	/* the pointer in the outer quarters, where a press takes an end */
	bool mouse_near_ends () const;
	SorrelCanvas::Item* item () const { return _item; }
	NotePtr const& note () const { return _note; }
	MidiRegionView& region_view () const { return _region; }

	void set_selected (bool);
	bool selected () const { return _selected; }
	/* the velocity as a number over the note, until hide_velocity */
	void show_velocity ();
	void hide_velocity ();
	SorrelCanvas::Text const* velocity_text () const { return _velocity_text; }
	void invalidate () { _valid = false; }
	void validate () { _valid = true; }
	bool valid () const { return _valid; }

	/* the fill by the lane's colour mode and the note's velocity */
	uint32_t base_color () const;
	/* an unselected item's outline for a fill: halfway to opaque black */
	static uint32_t outline_for (uint32_t fill);
	static uint32_t meter_style_fill_color (uint8_t velocity, bool selected);
	/* drops the cached velocity colours and reads the theme's again */
	static void set_colors ();

	/* recoloured when its channel is in the mask, greyed when not; the
	 * mask is kept, so selection and redisplay keep a greyed note grey */
	void on_channel_selection_change (uint16_t channel_mask);

	static const uint32_t midi_channel_colors[16];

protected:
	MidiRegionView& _region;
	SorrelCanvas::Item* _item;
	NotePtr _note;
	bool _with_events;
	bool _selected;
	uint16_t _active_channels = 0xffff;
	bool _valid;
	SorrelCanvas::Text* _velocity_text = nullptr;
	double _mouse_x_fraction = -1;
	double _mouse_y_fraction = -1;

	bool item_event (GdkEvent*);
	void set_mouse_fractions (GdkEvent const*);

	static bool _color_init;
	static uint32_t _selected_col;
	static Guikit::SVAModifier color_modifier;
	static uint32_t velocity_color_table[128];
};

class Note : public NoteBase
{
public:
	Note (MidiRegionView&, SorrelCanvas::Container* parent, NotePtr const&, bool with_events = true);
	~Note () override;

	void set_outline_color (uint32_t) override;
	void set_fill_color (uint32_t) override;
	double x0 () const override;
	double y0 () const override;
	double x1 () const override;
	double y1 () const override;

	void set (SorrelCanvas::Rect const&);
	void set_x1 (double);
	void set_outline_all ();
	/* velocity / 127, drawn as a bar while the canvas shows bars */
	void set_velocity (double fraction);
	SorrelCanvas::Note* rectangle () const { return _rect; }

private:
	SorrelCanvas::Note* _rect;
};

class Hit : public NoteBase
{
public:
	Hit (MidiRegionView&, SorrelCanvas::Container* parent, double size, NotePtr const&, bool with_events = true);
	~Hit () override;

	void set_outline_color (uint32_t) override;
	void set_fill_color (uint32_t) override;
	/* the diamond's box: its centre plus its left, top, right and bottom points */
	double x0 () const override;
	double y0 () const override;
	double x1 () const override;
	double y1 () const override;

	/* a diamond of that height about the origin: left, top, right, bottom */
	static SorrelCanvas::Points points (double height);
	void set_height (double);
	void set_position (SorrelCanvas::Duple const&);
	SorrelCanvas::Duple position () const;
	SorrelCanvas::Polygon* polygon () const { return _polygon; }
	bool big_enough_to_trim () const override { return false; }

private:
	SorrelCanvas::Polygon* _polygon;
};

/*
 * Draws copies of a region's notes in another lane, placed across as the source notes lie and up
 * and down by pitch within the host lane's height. add_note makes one GhostEvent for a note and
 * files it in _events under that note; place sets its geometry, and height changes and redisplays
 * go through it too. The canvas items live in _note_group, so events and group have to be taken
 * down in step.
 */
#include "midi/midi_ghost_region.h"

#include <cmath>

#include "tableau/item.h"
#include "tableau/polygon.h"
#include "tableau/rectangle.h"

#include "config/ui_configuration.h"
#include "lanes/route_time_axis.h"
#include "lanes/time_axis_view.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/note_base.h"

using namespace SorrelCanvas;

// A Hit becomes a polygon and any other note a rectangle. is_hit records which, and the
// static_casts on item elsewhere depend on it. The vertical place taken from the note here is
// provisional until place runs.
MidiGhostRegion::GhostEvent::GhostEvent (NoteBase* e, Container* group)
	: event (e)
	, item (0)
	, is_hit (false)
{
	if (Hit* hit = dynamic_cast<Hit*> (e)) {
		Polygon* p = new Polygon (group);
		p->set (Hit::points (e->y1 () - e->y0 ()));
		p->set_position (hit->position ());
		item = p;
		is_hit = true;
	} else {
		item = new Rectangle (group, Rect (e->x0 (), e->y0 (), e->x1 (), e->y1 ()));
	}
	item->set_name ("ghost note item");
	item->set_ignore_events (true);
}

MidiGhostRegion::GhostEvent::~GhostEvent ()
{
	delete item;
}

MidiGhostRegion::MidiGhostRegion (MidiRegionView& rv, MidiStreamView& container, TimeAxisView& source, double x)
	: GhostRegion (rv, container.ghost_region_group (), container.trackview (), source, x)
	, _note_group (0)
	, _outline (0)
	, _parent_midi_view (rv)
{
	init ();
}

MidiGhostRegion::MidiGhostRegion (MidiRegionView& rv, TimeAxisView& host, TimeAxisView& source, double x)
	: GhostRegion (rv, host.ghost_group (), host, source, x)
	, _note_group (0)
	, _outline (0)
	, _parent_midi_view (rv)
{
	init ();
}

void
MidiGhostRegion::init ()
{
	_note_group = new Container (_group);
	_note_group->set_ignore_events (true);
	_note_group->set_name ("ghost notes");
	_outline = UIConfiguration::instance ().color ("ghost track midi outline");
	_base_rect->lower_to_bottom ();
}

MidiGhostRegion::~MidiGhostRegion ()
{
	// Has to run while _note_group still exists, since it clears the copies through that group.
	clear_events ();
	delete _note_group;
	_note_group = 0;
}

// Looks at the source lane, not the host, and is null when that lane's view is not a
// MidiStreamView. rows needs a non-null result, so its callers check first.
MidiStreamView*
MidiGhostRegion::midi_view () const
{
	return dynamic_cast<MidiStreamView*> (source_trackview.view ());
}

// The pitch range is the source's, the height the host lane's. Notes 60 to 71 in a lane 100 high
// make 12 rows of 8.33, and a note is floor(7.33) = 7 high, which leaves a gap. In a lane 20 high
// floor(0.67) is 0 and is raised to 1.
MidiGhostRegion::Rows
MidiGhostRegion::rows () const
{
	Rows r;
	MidiStreamView const* mv = midi_view ();
	const uint8_t range = (uint8_t) (mv->highest_note () + 1 - mv->lowest_note ());
	r.height = trackview.current_height () / (double) range;
	r.item = std::floor (r.height - 1);
	if (r.item <= 1) {
		r.item = 1;
	}
	r.lowest = mv->lowest_note ();
	return r;
}

// Top edge of the note's row, counted up from the lane's bottom: in a lane 100 high showing 60 to
// 71, note 60 starts at 91.67 and note 71 at 0.
double
MidiGhostRegion::row_y (Rows const& r, uint8_t note) const
{
	return trackview.current_height () - (note - r.lowest + 1) * r.height;
}

void
MidiGhostRegion::place (GhostEvent* ev, Rows const& r)
{
	/* across as the note item lies now: while the host lane was hidden
	 * the region's redisplays passed it by, at another zoom or tempo */
	const double y = row_y (r, ev->event->note ()->note ());
	if (ev->is_hit) {
		Polygon* p = static_cast<Polygon*> (ev->item);
		p->set_position (Duple (static_cast<Hit*> (ev->event)->position ().x, y));
		p->set (Hit::points (r.item));
	} else {
		Rectangle* rect = static_cast<Rectangle*> (ev->item);
		rect->set (Rect (ev->event->x0 (), y, ev->event->x1 (), y + r.item));
	}
}

void
MidiGhostRegion::set_height ()
{
	GhostRegion::set_height ();
	update_contents_height ();
}

void
MidiGhostRegion::set_colors ()
{
	GhostRegion::set_colors ();
	UIConfiguration& c (UIConfiguration::instance ());
	// Kept in _outline for the notes add_note brings later.
	_outline = c.color ("ghost track midi outline");
	for (auto const& e : _events) {
		const uint32_t fill = c.color_mod (e.second->event->base_color (), "ghost track midi fill");
		if (e.second->is_hit) {
			static_cast<Polygon*> (e.second->item)->set_fill_color (fill);
			static_cast<Polygon*> (e.second->item)->set_outline_color (_outline);
		} else {
			static_cast<Rectangle*> (e.second->item)->set_fill_color (fill);
			static_cast<Rectangle*> (e.second->item)->set_outline_color (_outline);
		}
	}
}

void
MidiGhostRegion::add_note (NoteBase* n)
{
	GhostEvent* ev = new GhostEvent (n, _note_group);
	if (!_events.insert (std::make_pair (n->note (), ev)).second) {
		/* one copy per note */
		delete ev;
		return;
	}
	const uint32_t fill = UIConfiguration::instance ().color_mod (n->base_color (), "ghost track midi fill");
	if (ev->is_hit) {
		static_cast<Polygon*> (ev->item)->set_fill_color (fill);
		static_cast<Polygon*> (ev->item)->set_outline_color (_outline);
	} else {
		static_cast<Rectangle*> (ev->item)->set_fill_color (fill);
		static_cast<Rectangle*> (ev->item)->set_outline_color (_outline);
	}
	// Without a source pitch range the copy stays where its constructor put it.
	if (!midi_view ()) {
		return;
	}
	if (!n->item ()->visible ()) {
		// Left unplaced while hidden; redisplay_model places it before showing it.
		ev->item->hide ();
		return;
	}
	place (ev, rows ());
}

void
MidiGhostRegion::remove_note (NoteBase* n)
{
	EventList::iterator i = _events.find (n->note ());
	if (i == _events.end ()) {
		return;
	}
	delete i->second;
	_events.erase (i);
}

void
MidiGhostRegion::clear_events ()
{
	/* the group deletes the copies at once */
	_note_group->clear (true);
	for (auto& e : _events) {
		// Keeps ~GhostEvent from deleting an item a second time.
		e.second->item = 0;
		delete e.second;
	}
	_events.clear ();
}

void
MidiGhostRegion::update_contents_height ()
{
	if (!midi_view ()) {
		return;
	}
	const Rows r = rows ();
	for (auto const& e : _events) {
		place (e.second, r);
	}
}

void
MidiGhostRegion::update_note (GhostEvent* ev)
{
	if (midi_view ()) {
		place (ev, rows ());
	}
}

void
MidiGhostRegion::update_hit (GhostEvent* ev)
{
	if (midi_view ()) {
		place (ev, rows ());
	}
}

// Copies outside the pitches the parent region view shows are hidden. The others are placed first
// and shown after, so one that was hidden does not appear at an outdated position.
void
MidiGhostRegion::redisplay_model ()
{
	const uint8_t lo = _parent_midi_view.lowest_shown_note ();
	const uint8_t hi = _parent_midi_view.highest_shown_note ();
	for (auto const& e : _events) {
		const uint8_t n = e.first->note ();
		if (n < lo || n > hi) {
			e.second->item->hide ();
			continue;
		}
		if (e.second->is_hit) {
			update_hit (e.second);
		} else {
			update_note (e.second);
		}
		e.second->item->show ();
	}
}

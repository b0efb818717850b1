/*
 * Keeps a stretch of source audio placed on a timeline, with its bounds, sync point, tempo glue
 * and saved state, and adds the audio part with gain, fades and compound parts. Setters clamp the
 * request, return early when nothing changes, store the value and then announce it through
 * send_change. Bounds are stored inside edit, which holds the lock of the owning playlist, and
 * announced after that lock is released. One handler on PropertyChanged refreshes the musical
 * position and re-emits the change on a static signal for all regions. Saved state passes through
 * set_state_locked, which fits it to the sources.
 */
#include "sorrel/audio_region.h"

#include <glibmm/threads.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/playlist.h"
#include "sorrel/session_context.h"
#include "sorrel/session_exception.h"
#include "sorrel/source.h"
#include "sorrel/tempo.h"

#include "region_names.h"

namespace SORREL {

// Runs f under the playlist's writer lock when the region belongs to a playlist, and directly when
// it does not. The lock is not recursive, so f must not call edit again or any setter that does.
// Values computed in f reach the caller through captured references.
template <class F>
void
Region::edit (F const& f)
{
	// Holding the shared pointer for the whole call keeps the playlist, and so its lock, alive
	// until f has finished.
	boost::shared_ptr<Playlist> pl = _playlist.lock ();
	if (pl) {
		Glib::Threads::RWLock::WriterLock lm (pl->_region_lock);
		f ();
	} else {
		f ();
	}
}

namespace Properties {
Kiln::PropertyDescriptor<std::string> name (g_quark_from_static_string ("name"));
Kiln::PropertyDescriptor<samplepos_t> position (g_quark_from_static_string ("position"));
Kiln::PropertyDescriptor<samplecnt_t> length (g_quark_from_static_string ("length"));
Kiln::PropertyDescriptor<samplepos_t> start (g_quark_from_static_string ("start"));
Kiln::PropertyDescriptor<samplepos_t> sync_position (g_quark_from_static_string ("sync-position"));
Kiln::PropertyDescriptor<bool> sync_marked (g_quark_from_static_string ("sync-marked"));
// Unlike position or length, the layer is a plain member and is not registered with add_property;
// this descriptor only labels its change. The same goes for scale_amplitude, valid_transients and
// tags.
Kiln::PropertyDescriptor<layer_t> layer (g_quark_from_static_string ("layer"));
Kiln::PropertyDescriptor<bool> muted (g_quark_from_static_string ("muted"));
Kiln::PropertyDescriptor<bool> opaque (g_quark_from_static_string ("opaque"));
Kiln::PropertyDescriptor<bool> locked (g_quark_from_static_string ("locked"));
Kiln::PropertyDescriptor<bool> video_locked (g_quark_from_static_string ("video-locked"));
Kiln::PropertyDescriptor<bool> position_locked (g_quark_from_static_string ("position-locked"));
/* a region's and a strip's: defined on the lower floor */
Kiln::PropertyDescriptor<bool> hidden (g_quark_from_static_string ("hidden"));
Kiln::PropertyDescriptor<int> position_lock_style (g_quark_from_static_string ("position-lock-style"));
Kiln::PropertyDescriptor<gain_t> scale_amplitude (g_quark_from_static_string ("scale-amplitude"));
Kiln::PropertyDescriptor<bool> valid_transients (g_quark_from_static_string ("valid-transients"));
Kiln::PropertyDescriptor<std::string> tags (g_quark_from_static_string ("tags"));
} // namespace Properties

namespace {
Kiln::PropertyChange
make_bounds_change ()
{
	Kiln::PropertyChange c;
	c.add (Properties::position);
	c.add (Properties::length);
	c.add (Properties::start);
	return c;
}
} // namespace

// Must stay below the descriptors in this file: dynamic initialisation within one translation unit
// runs from top to bottom, and make_bounds_change reads three of them.
Kiln::PropertyChange bounds_change = make_bounds_change ();

Kiln::Signal2<void, boost::shared_ptr<Region>, Kiln::PropertyChange const&> Region::RegionPropertyChanged;

// Builds a region from explicit bounds and takes them as they are; AudioRegion::create does the
// clamping before it gets here. The new region sits at position 0.
Region::Region (SessionContext& s, SourceList const& srcs, samplepos_t start, samplecnt_t length,
		std::string const& name)
	: _session (s)
	, _sources (srcs)
	, _name (Properties::name, xml_valid_text (name))
	, _position (Properties::position, 0)
	, _length (Properties::length, length)
	, _start (Properties::start, start)
	, _sync_position (Properties::sync_position, start)
	, _sync_marked (Properties::sync_marked, false)
	, _muted (Properties::muted, false)
	, _opaque (Properties::opaque, true)
	, _locked (Properties::locked, false)
	, _video_locked (Properties::video_locked, false)
	, _position_locked (Properties::position_locked, false)
	, _hidden (Properties::hidden, false)
	, _position_lock_style (Properties::position_lock_style, AudioTime)
{
	register_properties ();
	note_region_name (_name.val ());
	// Each source is counted once per entry in the list, and the destructor gives back the same
	// number, so _sources must not change in between without adjusting the counts.
	for (auto& src : _sources) {
		src->inc_use_count ();
	}
}

Region::Region (SessionContext& s, SourceList const& srcs, XMLNode const& node)
	: _session (s)
	, _sources (srcs)
	, _name (Properties::name, std::string ())
	, _position (Properties::position, 0)
	, _length (Properties::length, 0)
	, _start (Properties::start, 0)
	, _sync_position (Properties::sync_position, 0)
	, _sync_marked (Properties::sync_marked, false)
	, _muted (Properties::muted, false)
	, _opaque (Properties::opaque, true)
	, _locked (Properties::locked, false)
	, _video_locked (Properties::video_locked, false)
	, _position_locked (Properties::position_locked, false)
	, _hidden (Properties::hidden, false)
	, _position_lock_style (Properties::position_lock_style, AudioTime)
{
	register_properties ();
	for (auto& src : _sources) {
		src->inc_use_count ();
	}
	// The qualified call names the base version because a derived part does not exist yet;
	// AudioRegion's constructor reads its own part of the node afterwards. No lock is needed, as
	// no playlist can hold the region at this point.
	Region::set_state_locked (node, 0);
}

Region::~Region ()
{
	for (auto& src : _sources) {
		src->dec_use_count ();
	}
}

// Both constructors call this once, before the region is visible to others. Besides registering
// the properties it connects the handler that sees each later change of this region.
void
Region::register_properties ()
{
	add_property (_name);
	add_property (_position);
	add_property (_length);
	add_property (_start);
	add_property (_sync_position);
	add_property (_sync_marked);
	add_property (_muted);
	add_property (_opaque);
	add_property (_locked);
	add_property (_video_locked);
	add_property (_position_locked);
	add_property (_hidden);
	add_property (_position_lock_style);
	PropertyChanged.connect_same_thread (_announce_change, [this] (Kiln::PropertyChange const& what) {
		/* a glued region moved (or glued): its bar and beat are where it now is */
		if (what.contains (Properties::position_lock_style)) {
			_glue_position = -1;
		}
		// For a glued region this fills the cache straight away, while the tempo map still matches
		// the position. If it waited, a later tempo change would make the new map answer for a
		// place chosen under the old one.
		if (position_lock_style () == MusicTime &&
		    (what.contains (Properties::position) || what.contains (Properties::position_lock_style))) {
			glue_quarter_note ();
		}
		// While a constructor is still running no shared_ptr owns the region, so the lock gives
		// null and the static signal stays quiet.
		if (boost::shared_ptr<Region> self = weak_from_this ().lock ()) {
			RegionPropertyChanged (self, what); /* EMIT SIGNAL */
		}
	});
}

// Returns timeline positions. The region's own transients are kept as offsets from its position,
// so they travel with it when it moves. With none of its own, it uses the onsets of the first
// source.
std::vector<samplepos_t>
Region::transients () const
{
	std::vector<samplepos_t> t;
	for (samplecnt_t o : _transients) {
		t.push_back (_position + o);
	}
	if (!t.empty () || _sources.empty ()) {
		return t;
	}
	/* none of its own: the onsets its audio was analysed for as it came in */
	if (boost::shared_ptr<AudioSource> a = boost::dynamic_pointer_cast<AudioSource> (_sources.front ())) {
		for (samplepos_t o : a->onsets ()) {
			// Onsets count from the start of the source, so only those inside the used stretch are
			// kept and then shifted. With position 1000, start 200 and length 500, an onset at 300
			// gives 1100, and one at 700 is left out because the end is exclusive.
			if (o >= _start && o < _start + _length) {
				t.push_back (_position + (o - _start));
			}
		}
	}
	return t;
}

void
Region::set_transients (std::vector<samplepos_t> const& t)
{
	_transients.clear ();
	for (samplepos_t p : t) {
		_transients.push_back (p - _position);
	}
	// The input may come in any order; the stored offsets are kept ascending, here and after an
	// update.
	std::sort (_transients.begin (), _transients.end ());
	send_change (Properties::valid_transients);
}

void
Region::update_transient (samplepos_t from, samplepos_t to)
{
	if (_transients.empty ()) {
		/* the analysed ones become the region's own, to be edited */
		for (samplepos_t p : transients ()) {
			_transients.push_back (p - _position);
		}
	}
	// The match is exact to the sample, so from has to be a value that transients () returned for
	// the current position. Anything else changes no transient and sends no signal.
	std::vector<samplecnt_t>::iterator i = std::find (_transients.begin (), _transients.end (), from - _position);
	if (i == _transients.end ()) {
		return;
	}
	*i = to - _position;
	std::sort (_transients.begin (), _transients.end ());
	send_change (Properties::valid_transients);
}

void
Region::remove_transient (samplepos_t where)
{
	if (_transients.empty ()) {
		/* the analysed ones become the region's own, to be edited */
		for (samplepos_t p : transients ()) {
			_transients.push_back (p - _position);
		}
	}
	std::vector<samplecnt_t>::iterator i = std::find (_transients.begin (), _transients.end (), where - _position);
	if (i == _transients.end ()) {
		return;
	}
	_transients.erase (i);
	send_change (Properties::valid_transients);
}

// Tells which edges can still move, as a set of flags. A region with start 0, length 100 and a
// source of 100 samples can only shrink: it gets FrontTrimLater and EndTrimEarlier.
unsigned
Region::trim_capabilities () const
{
	unsigned c = 0;
	if (_start > 0) {
		c |= FrontTrimEarlier;
	}
	if (_length > 1) {
		c |= FrontTrimLater | EndTrimEarlier;
	}
	if (_start + _length < source_length ()) {
		c |= EndTrimLater;
	}
	return c;
}

samplecnt_t
Region::source_length (uint32_t n) const
{
	boost::shared_ptr<Source> s = source (n);
	return s ? s->length () : 0;
}

// An index past the end yields the last source, so a region with one source answers for any
// channel number. Null comes back only if there are no sources or the stored pointer is itself
// null.
boost::shared_ptr<Source>
Region::source (uint32_t n) const
{
	if (_sources.empty ()) {
		return boost::shared_ptr<Source> ();
	}
	return _sources[std::min<size_t> (n, _sources.size () - 1)];
}

void
Region::set_position (samplepos_t p)
{
	// Clamping comes before the comparison, so a request for -5 on a region already at 0 is no
	// change and sends nothing.
	p = std::max<samplepos_t> (0, p);
	if (p == _position) {
		return;
	}
	edit ([&] { _position = p; });
	send_change (Properties::position);
}

// Moves the region and, if it is glued to musical time and sub_num is not zero, replaces the
// quarter note derived from the sample with the exact one for that subdivision.
void
Region::set_position (samplepos_t p, int32_t sub_num)
{
	set_position (p);
	if (sub_num == 0 || position_lock_style () != MusicTime) {
		return;
	}
	// This has to follow set_position, whose change handler has just cached a value worked out
	// from the rounded sample. Storing _glue_position as well marks the exact value as valid for
	// this position.
	_glue_quarter_note = _session.tempo_map ().exact_qn_at_sample (_position, sub_num);
	_glue_position = _position;
}

void
Region::set_length (samplecnt_t l)
{
	const samplecnt_t most = longest_length ();
	// The lower limit is applied last and so wins: the length never goes below one sample, even if
	// the longest allowed length is zero.
	l = std::max<samplecnt_t> (1, std::min (l, most));
	if (l == _length) {
		return;
	}
	edit ([&] { _length = l; });
	send_change (Properties::length);
}

void
Region::set_start (samplepos_t s)
{
	s = std::max<samplepos_t> (0, s);
	// The length is kept and the start gives way. With a source of 1000 samples and length 300, a
	// start of 900 becomes 700.
	if (s + _length > source_length ()) {
		s = std::max<samplepos_t> (0, source_length () - _length);
	}
	if (s == _start) {
		return;
	}
	edit ([&] { _start = s; });
	send_change (Properties::start);
}

// Moves position and start together and takes the same amount off the length, so the remaining
// audio stays where it was on the timeline. With position 100, start 30 and length 50, a front at
// 60 asks for -40 but gets -30: position 70, start 0, length 80, and the end is still 150.
void
Region::trim_front (samplepos_t new_position, int)
{
	/* the end stays: the front may go no further than one sample before
	 * it, and no earlier than the sources' (or the timeline's) start */
	samplecnt_t delta = new_position - _position;
	delta = std::min<samplecnt_t> (delta, _length - 1);
	delta = std::max<samplecnt_t> (delta, -_start.val ());
	delta = std::max<samplecnt_t> (delta, -_position.val ());
	if (delta == 0) {
		return;
	}
	// All three values change under one lock, so a reader holding the playlist's lock never sees a
	// moved front with the old length.
	edit ([&] {
		_position = _position + delta;
		_start = _start + delta;
		_length = _length - delta;
	});
	send_change (bounds_change);
}

void
Region::trim_end (samplepos_t new_last_sample, int)
{
	// The argument is the last sample inside the region, hence the added one: position 100 and
	// last sample 149 make a length of 50. An end before the front is raised to length 1 by
	// set_length.
	set_length (new_last_sample - _position + 1);
}

void
Region::move_start (samplecnt_t distance, int)
{
	if (distance == 0) {
		return;
	}
	set_start (_start + distance);
}

// Sets both edges at once. The front carries the start along, so the audio does not slide. With a
// source of 1000, position 500 and start 100, a request for position 350 and length 2000 gives
// position 400, start 0 and length 1000.
void
Region::trim_to (samplepos_t position, samplecnt_t length, int)
{
	samplecnt_t delta = position - _position;
	delta = std::max<samplecnt_t> (delta, -_start.val ());
	delta = std::max<samplecnt_t> (delta, -_position.val ());
	// Measured from the start after the move, since an earlier front leaves more of the source to
	// play.
	const samplecnt_t most = source_length () - (_start + delta);
	length = std::max<samplecnt_t> (1, std::min (length, most));
	if (delta == 0 && length == _length) {
		return;
	}
	edit ([&] {
		_position = _position + delta;
		_start = _start + delta;
		_length = length;
	});
	send_change (bounds_change);
}

void
Region::set_sync_position (samplepos_t absolute)
{
	// The sync point is stored in source samples, so it sticks to the audio when the region moves
	// or its front is trimmed. With position 1000 and start 200, absolute 1050 is stored as 250.
	const samplepos_t in_sources = absolute - _position + _start;
	if (_sync_marked && in_sources == _sync_position) {
		return;
	}
	edit ([&] {
		_sync_position = in_sources;
		_sync_marked = true;
	});
	send_change (Properties::sync_position);
}

void
Region::clear_sync_position ()
{
	if (!_sync_marked) {
		return;
	}
	edit ([&] {
		_sync_marked = false;
		_sync_position = _start.val ();
	});
	send_change (Properties::sync_position);
}

// Returns the distance from the region's front to its sync point, never negative, with the side in
// direction: 1 at or after the front, -1 before it, 0 if none is marked. While unmarked,
// _sync_position is not consulted, so it may lag behind the start.
samplecnt_t
Region::sync_offset (int& direction) const
{
	if (!_sync_marked) {
		direction = 0;
		return 0;
	}
	if (_sync_position >= _start) {
		direction = 1;
		return _sync_position - _start;
	}
	// Reached when the front was trimmed past the sync point, or the point was set ahead of the
	// region.
	direction = -1;
	return _start - _sync_position;
}

samplepos_t
Region::natural_position () const
{
	// The first source's own natural position plus the start, so a region trimmed 200 samples into
	// its source belongs 200 samples later. Without sources it is wherever it stands now.
	return _sources.empty () ? _position.val () : _sources.front ()->natural_position () + _start;
}

void
Region::move_to_natural_position ()
{
	set_position (std::max<samplepos_t> (0, natural_position ()));
}

samplepos_t
Region::sync_position () const
{
	int dir;
	const samplecnt_t off = sync_offset (dir);
	return dir < 0 ? _position - off : _position + off;
}

// Gives the position the region must take for its sync point to land on pos. With the point 50
// samples in, pos 1000 gives 950, while pos 30 gives 0 because a region cannot begin before zero.
samplepos_t
Region::adjust_to_sync (samplepos_t pos) const
{
	int dir;
	const samplecnt_t off = sync_offset (dir);
	if (dir > 0) {
		return pos > off ? pos - off : 0;
	}
	return pos + off;
}

void
Region::set_name (std::string const& n)
{
	/* saved with the session, whose file holds UTF-8 only */
	const std::string v = xml_valid_text (n);
	// The comparison uses the converted text, so a name that differs only in what the conversion
	// changes is not announced again.
	if (v == _name.val ()) {
		return;
	}
	_name = v;
	note_region_name (v);
	send_change (Properties::name);
}

void
Region::set_tags (std::string const& t)
{
	const std::string v = xml_valid_text (t);
	if (v == _tags) {
		return;
	}
	_tags = v;
	send_change (Properties::tags);
}

// A checked way to set the name: empty names and names with a slash or colon are refused with
// false. A true result also covers a name that was already set.
bool
Region::rename (std::string const& n)
{
	if (n.empty () || n.find_first_of ("/:") != std::string::npos) {
		return false;
	}
	set_name (n);
	return true;
}

namespace {
// Compares the plain value inside a property with a new one; the lock style is passed as int
// because that is how it is stored.
template <class P, class V>
bool
differs (P const& p, V v)
{
	return p.val () != v;
}
} // namespace

void
Region::set_muted (bool m)
{
	if (!differs (_muted, m)) {
		return;
	}
	edit ([&] { _muted = m; });
	send_change (Properties::muted);
}

void
Region::set_opaque (bool o)
{
	if (!differs (_opaque, o)) {
		return;
	}
	_opaque = o;
	send_change (Properties::opaque);
}

void
Region::set_locked (bool l)
{
	if (!differs (_locked, l)) {
		return;
	}
	_locked = l;
	send_change (Properties::locked);
}

void
Region::set_video_locked (bool l)
{
	if (!differs (_video_locked, l)) {
		return;
	}
	_video_locked = l;
	send_change (Properties::video_locked);
}

void
Region::set_hidden (bool h)
{
	if (!differs (_hidden, h)) {
		return;
	}
	_hidden = h;
	send_change (Properties::hidden);
}

void
Region::set_position_lock_style (PositionLockStyle s)
{
	if (!differs (_position_lock_style, (int) s)) {
		return;
	}
	_position_lock_style = (int) s;
	// No valid position is negative, so -1 can never match and forces the quarter note to be
	// worked out again.
	_glue_position = -1;
	send_change (Properties::position_lock_style);
}

// Returns the musical position from a cache that is valid only while _glue_position equals
// _position. It writes to the cache although it is const, so reading it can change the object.
double
Region::glue_quarter_note () const
{
	if (_glue_position != _position) {
		_glue_quarter_note = _session.tempo_map ().quarter_note_at_sample (_position);
		_glue_position = _position;
	}
	return _glue_quarter_note;
}

// Puts a glued region back on its quarter note after the tempo map has changed, and leaves regions
// in audio time alone. The quarter note must have been cached under the old map, which the change
// handler sees to.
void
Region::follow_tempo_map ()
{
	if (position_lock_style () != MusicTime) {
		return;
	}
	double const q = glue_quarter_note ();
	samplepos_t const p = _session.tempo_map ().sample_at_quarter_note_rounded (q);
	/* the same bar and beat, not one rounded sample away from it */
	_glue_position = p;
	// The cache already names the new position, so the handler that runs during this call reuses
	// the quarter note and does not derive one from the rounded sample.
	Region::set_position (p);
	// Written again because set_position may have clamped p to zero, in which case the handler
	// derived a new value. The original q survives, so repeated tempo changes do not add up
	// rounding errors.
	_glue_quarter_note = q;
	_glue_position = _position;
}

void
Region::set_position_locked (bool l)
{
	if (!differs (_position_locked, l)) {
		return;
	}
	_position_locked = l;
	send_change (Properties::position_locked);
}

// Inside a playlist the playlist decides, since layers are relative to its other regions. Only a
// region without a playlist stores the number itself.
void
Region::set_layer (layer_t l)
{
	if (boost::shared_ptr<Playlist> pl = _playlist.lock ()) {
		pl->set_layer (shared_from_this (), l);
	} else if (l != _layer) {
		_layer = l;
		send_change (Properties::layer);
	}
}

// This and the three methods below pass the request to the playlist and do nothing without one.
// They use shared_from_this, so the region must already be owned by a shared_ptr.
void
Region::raise ()
{
	if (boost::shared_ptr<Playlist> pl = _playlist.lock ()) {
		pl->raise_region (shared_from_this ());
	}
}

void
Region::lower ()
{
	if (boost::shared_ptr<Playlist> pl = _playlist.lock ()) {
		pl->lower_region (shared_from_this ());
	}
}

void
Region::raise_to_top ()
{
	if (boost::shared_ptr<Playlist> pl = _playlist.lock ()) {
		pl->raise_region_to_top (shared_from_this ());
	}
}

void
Region::lower_to_bottom ()
{
	if (boost::shared_ptr<Playlist> pl = _playlist.lock ()) {
		pl->lower_region_to_bottom (shared_from_this ());
	}
}

bool
Region::apply_changes (Kiln::PropertyBase const& p)
{
	bool ours = false;
	edit ([&] { ours = Kiln::Stateful::apply_changes (p); });
	return ours;
}

// Moves the start into the source first and then cuts the length to what is left. With a source of
// 1000, start 900 and length 300 become 900 and 100. The length may be zero only for an empty
// source.
void
Region::post_set (Kiln::PropertyChange const&)
{
	/* an undo step may bring back values that no longer fit the sources */
	const samplecnt_t sl = source_length ();
	if (_start > sl || _start < 0 || _length < 1 || _start + _length > sl) {
		edit ([&] {
			_start = std::min (std::max<samplepos_t> (0, _start.val ()), sl);
			_length = std::max<samplecnt_t> (std::min (_length.val (), sl - _start.val ()),
							 std::min<samplecnt_t> (1, sl));
		});
	}
}

// Builds a fresh node that the caller must take over, by adopting it into a tree or deleting it.
XMLNode&
Region::get_state ()
{
	XMLNode* node = new XMLNode ("Region");
	node->set_property ("name", _name.val ());
	node->set_property ("id", id ());
	node->set_property ("position", _position.val ());
	node->set_property ("length", _length.val ());
	node->set_property ("start", _start.val ());
	node->set_property ("layer", _layer);
	node->set_property ("muted", _muted.val ());
	node->set_property ("opaque", _opaque.val ());
	node->set_property ("locked", _locked.val ());
	node->set_property ("video-locked", _video_locked.val ());
	node->set_property ("position-locked", _position_locked.val ());
	node->set_property ("hidden", _hidden.val ());
	node->set_property ("sync-marked", _sync_marked.val ());
	node->set_property ("sync-position", _sync_position.val ());
	node->set_property ("position-lock-style", _position_lock_style.val ());
	// The quarter note is saved as well as the sample position, because deriving it again from a
	// rounded sample could shift it slightly.
	if (_position_lock_style.val () == MusicTime) {
		node->set_property ("quarter-note", glue_quarter_note ());
	}
	if (!_tags.empty ()) {
		node->set_property ("tags", _tags);
	}
	// Numbered without gaps from source-0, which AudioRegion::create relies on when it counts
	// upwards until a number is missing.
	for (uint32_t n = 0; n < _sources.size (); ++n) {
		node->set_property (("source-" + std::to_string (n)).c_str (), _sources[n]->id ());
	}
	return *node;
}

int
Region::set_state (XMLNode const& node, int version)
{
	int r = 0;
	// The whole state is replaced under one lock, and the change is announced only after the lock
	// is released.
	edit ([&] { r = set_state_locked (node, version); });
	send_change (bounds_change);
	return r;
}

namespace {
// Assigns only if the attribute is present and readable, so a missing one leaves the property at
// its current value.
template <class T>
void
read_into (XMLNode const& node, char const* name, Kiln::Property<T>& p)
{
	T v = p.val ();
	if (node.get_property (name, v)) {
		p = v;
	}
}
} // namespace

// Does the reading for both the constructor and set_state. It takes no lock itself, because
// set_state calls it from inside edit.
int
Region::set_state_locked (XMLNode const& node, int)
{
	Kiln::ID id;
	if (node.get_property ("id", id)) {
		_id = id;
	}
	read_into (node, "name", _name);
	note_region_name (_name.val ());
	read_into (node, "position", _position);
	read_into (node, "length", _length);
	read_into (node, "start", _start);
	node.get_property ("layer", _layer);
	read_into (node, "muted", _muted);
	read_into (node, "opaque", _opaque);
	read_into (node, "locked", _locked);
	read_into (node, "video-locked", _video_locked);
	read_into (node, "position-locked", _position_locked);
	read_into (node, "hidden", _hidden);
	read_into (node, "sync-marked", _sync_marked);
	read_into (node, "sync-position", _sync_position);
	int style = _position_lock_style.val ();
	// Any stored number other than MusicTime is taken as AudioTime, so no unknown style gets into
	// the property.
	if (node.get_property ("position-lock-style", style)) {
		_position_lock_style = style == MusicTime ? MusicTime : AudioTime;
	}
	if (node.get_property ("tags", _tags)) {
		_tags = xml_valid_text (_tags);
	}
	/* never read outside the sources, whatever the file says */
	const samplecnt_t sl = source_length ();
	// Copies of the values as read, to tell afterwards whether the limits below changed anything
	// and a repair should be noted.
	const samplepos_t start = _start, position = _position;
	const samplecnt_t length = _length;
	// The start is settled before the length, which depends on it. With a source of 1000, a saved
	// start of 1200 and length of 300 become 1000 and 0; unlike the setters, this lets the length
	// be zero.
	_start = std::min (std::max<samplepos_t> (0, _start.val ()), sl);
	_length = std::min (std::max<samplecnt_t> (0, _length.val ()), sl - _start.val ());
	_position = std::max<samplepos_t> (0, _position.val ());
	if (start != _start || length != _length || position != _position) {
		_session.note_repair ("regions reaching outside their sources or before zero were trimmed");
	}
	if (!_sync_marked) {
		_sync_position = _start.val ();
	}
	/* the musical position as saved: the tempo map may be read after us */
	if (node.get_property ("quarter-note", _glue_quarter_note)) {
		// Marks the saved quarter note as valid for the position after clamping, so
		// glue_quarter_note returns it without asking the tempo map.
		_glue_position = _position.val ();
	}
	clear_changes ();
	return 0;
}

/* AudioRegion */

AudioRegion::AudioRegion (SessionContext& s, SourceList const& srcs, samplepos_t start, samplecnt_t length,
			  std::string const& name)
	: Region (s, srcs, start, length, name)
{
	follow_configuration ();
	init_lists ();
}

AudioRegion::AudioRegion (SessionContext& s, SourceList const& srcs, XMLNode const& node)
	: Region (s, srcs, node)
{
	follow_configuration ();
	/* reading the fades sets each from the file or to its default */
	init_lists (false);
	read_gain (node);
	read_fades_and_envelope (node);
	read_compound_parts (node);
}

// Reads the regions a compound was made from, each with its own sources. The new list is complete
// before it replaces the old one, so an exception from create leaves the old list in place, as
// does a node without CompoundParts.
void
AudioRegion::read_compound_parts (XMLNode const& node)
{
	if (XMLNode const* parts = node.child ("CompoundParts")) {
		RegionList got;
		for (XMLNode const* c : parts->children ("Region")) {
			got.push_back (AudioRegion::create (session_context (), *c));
		}
		_compound_parts = got;
	}
}

// Checks the sources and fits the bounds to the first one. A negative length means up to the end:
// with a source of 1000 and start 800, both -1 and 500 give 200.
boost::shared_ptr<AudioRegion>
AudioRegion::create (SessionContext& s, SourceList const& srcs, std::string const& name, samplepos_t start,
		     samplecnt_t length)
{
	if (srcs.empty ()) {
		throw SessionFailed ("a region needs at least one source");
	}
	for (auto const& src : srcs) {
		if (!boost::dynamic_pointer_cast<AudioSource> (src)) {
			throw SessionFailed ("an audio region needs audio sources");
		}
	}
	const samplecnt_t sl = srcs.front ()->length ();
	start = std::min (std::max<samplepos_t> (0, start), sl);
	if (length < 0 || start + length > sl) {
		length = sl - start;
	}
	return boost::shared_ptr<AudioRegion> (new AudioRegion (s, srcs, start, length, name));
}

// Finds the sources by the ids in the node and throws if one is unknown to the session or is not
// audio. The region's name goes into that message so the user can tell which one failed.
boost::shared_ptr<AudioRegion>
AudioRegion::create (SessionContext& s, XMLNode const& node)
{
	SourceList srcs;
	for (uint32_t n = 0;; ++n) {
		Kiln::ID sid (uint64_t (0));
		if (!node.get_property (("source-" + std::to_string (n)).c_str (), sid)) {
			break;
		}
		boost::shared_ptr<Source> src = s.source_by_id (sid);
		if (!src || !boost::dynamic_pointer_cast<AudioSource> (src)) {
			std::string name;
			node.get_property ("name", name);
			throw SessionFailed ("region \"" + name + "\" uses a source (id " + sid.to_s () +
					     ") that the session does not have");
		}
		srcs.push_back (src);
	}
	if (srcs.empty ()) {
		throw SessionFailed ("a region in the session file has no sources");
	}
	return boost::shared_ptr<AudioRegion> (new AudioRegion (s, srcs, node));
}

// Uses the sources given by the caller and ignores the source ids in the node.
boost::shared_ptr<AudioRegion>
AudioRegion::create (SessionContext& s, SourceList const& srcs, XMLNode const& node)
{
	return boost::shared_ptr<AudioRegion> (new AudioRegion (s, srcs, node));
}

// Appends one region per source, each with this region's settings, named from 1 upwards: "Take"
// gives "Take.1" and "Take.2". With fewer than two sources nothing is appended.
void
AudioRegion::separate_by_channel (std::vector<boost::shared_ptr<Region>>& out) const
{
	if (_sources.size () < 2) {
		return;
	}
	/* this region's state, but for its id and with one source */
	std::unique_ptr<XMLNode> node (&const_cast<AudioRegion&> (*this).get_state ());
	// Without an id in the node, each new region keeps the one it was constructed with and does
	// not share this region's.
	node->remove_property ("id");
	forget_list_ids (*node);
	for (uint32_t n = 1; n < _sources.size (); ++n) {
		// Only source-0 may remain, as create would otherwise pick up the further sources too. The
		// loop below then points that one entry at each source in turn.
		node->remove_property ("source-" + std::to_string (n));
	}
	for (uint32_t n = 0; n < _sources.size (); ++n) {
		node->set_property ("source-0", _sources[n]->id ());
		node->set_property ("name", name () + "." + std::to_string (n + 1));
		out.push_back (AudioRegion::create (session_context (), *node));
	}
}

boost::shared_ptr<AudioSource>
AudioRegion::audio_source (uint32_t n) const
{
	return boost::dynamic_pointer_cast<AudioSource> (source (n));
}

void
AudioRegion::set_scale_amplitude (gain_t g)
{
	// With the arguments in this order a NaN also becomes 0, because the comparison with it is
	// false and std::max returns its first argument.
	g = std::max (0.f, g);
	// The exchange stores the gain and returns the old one in a single step, so no other write can
	// slip in between storing and comparing.
	if (_scale_amplitude.exchange (g) == g) {
		return;
	}
	send_change (Properties::scale_amplitude);
}

// Looks at the first source only, and answers false if that is not a file source, since no file
// rate can then differ.
bool
AudioRegion::speed_mismatch (float sr) const
{
	boost::shared_ptr<AudioFileSource> f = boost::dynamic_pointer_cast<AudioFileSource> (source (0));
	return f && f->sample_rate () != sr;
}

// Reads every channel of the region in blocks of up to 65536 samples and returns the largest
// absolute value, so the cost grows with length times channels.
Sample
AudioRegion::maximum_amplitude () const
{
	Sample m = 0.f;
	std::vector<Sample> buf (65536);
	for (uint32_t c = 0; c < n_channels (); ++c) {
		for (samplecnt_t done = 0; done < _length;) {
			samplecnt_t n = std::min<samplecnt_t> (65536, _length - done);
			// Cleared before each read so that samples a read leaves unwritten count as silence,
			// not as leftovers from the previous block.
			std::fill (buf.begin (), buf.end (), 0.f);
			read_at (buf.data (), _position + done, n, c);
			for (samplecnt_t i = 0; i < n; ++i) {
				m = std::max (m, std::fabs (buf[i]));
			}
			done += n;
		}
	}
	return m;
}

XMLNode&
AudioRegion::get_state ()
{
	XMLNode& node = Region::get_state ();
	node.set_property ("type", std::string ("audio"));
	node.set_property ("scale-amplitude", scale_amplitude ());
	write_fades_and_envelope (node);
	if (!_compound_parts.empty ()) {
		XMLNode* parts = node.add_child ("CompoundParts");
		for (auto const& r : _compound_parts) {
			// The part's node is handed over without a copy, so the tree now owns what get_state
			// allocated.
			parts->add_child_nocopy (r->get_state ());
		}
	}
	return node;
}

// The base part comes first, so the bounds are already in place when the fades and envelope are
// read.
int
AudioRegion::set_state (XMLNode const& node, int version)
{
	if (Region::set_state (node, version)) {
		return -1;
	}
	read_gain (node);
	read_fades_and_envelope (node);
	read_compound_parts (node);
	return 0;
}

void
AudioRegion::read_gain (XMLNode const& node)
{
	float g;
	if (!node.get_property ("scale-amplitude", g)) {
		return;
	}
	// Checked here because set_scale_amplitude would turn a negative gain into silence and let
	// infinity through. A refused value leaves the current gain and is noted as a repair.
	if (g >= 0.f && std::isfinite (g)) {
		/* announced: an undo of a gain change redraws the region */
		set_scale_amplitude (g);
	} else {
		_session.note_repair ("region gains that were negative or not a number were left at their default");
	}
}

} // namespace SORREL

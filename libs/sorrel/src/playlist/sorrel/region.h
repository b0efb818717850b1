/* Region: a stretch of one or more sources placed on a playlist: its
 * position on the timeline, its length, the offset into its sources
 * (start), its sync point, its layer and flags.
 *
 * Position, length, start, sync point, name and flags are stateful
 * properties: clear_changes(), edit, then a Kiln::StatefulDiffCommand
 * makes the edit an undo step. Every change is announced through
 * PropertyChanged with the ids below (in the editing thread; held back
 * while changes are suspended). The layer belongs to the playlist, which
 * stacks its regions (see Playlist).
 *
 * Edits and state in non-audio threads, under the owning playlist's
 * write lock when it has one; the audio thread only reads a region while
 * holding its playlist's read lock (see Playlist). */
#pragma once

#include <string>
#include <vector>

#include <kiln/properties.h>
#include <kiln/signals.h>
#include <kiln/stateful_destructible.h>

#include "sorrel/movable.h"
#include "sorrel/session_context.h"
#include "sorrel/trimmable.h"
#include "sorrel/types.h"

namespace SORREL {

class Session;
class Playlist;
class Filter;
class Progress;

namespace Properties {
extern Kiln::PropertyDescriptor<std::string> name;
extern Kiln::PropertyDescriptor<samplepos_t> position;
extern Kiln::PropertyDescriptor<samplecnt_t> length;
extern Kiln::PropertyDescriptor<samplepos_t> start;
/* the sync point, as a position in the sources */
extern Kiln::PropertyDescriptor<samplepos_t> sync_position;
extern Kiln::PropertyDescriptor<bool> sync_marked;
extern Kiln::PropertyDescriptor<layer_t> layer;
extern Kiln::PropertyDescriptor<bool> muted;
extern Kiln::PropertyDescriptor<bool> opaque;
extern Kiln::PropertyDescriptor<bool> locked;
extern Kiln::PropertyDescriptor<bool> video_locked;
extern Kiln::PropertyDescriptor<bool> position_locked;
/* kept out of the editor's sight by the user */
extern Kiln::PropertyDescriptor<bool> hidden;
extern Kiln::PropertyDescriptor<int> position_lock_style;
/* announced when the region's transients changed */
extern Kiln::PropertyDescriptor<bool> valid_transients;
/* announced when the region's tags changed; they are no undoable property */
extern Kiln::PropertyDescriptor<std::string> tags;
} // namespace Properties

/* position, start and length: a change of any moves the region's edges */
extern Kiln::PropertyChange bounds_change;

/* Which point of a region a search looks at. */
enum RegionPoint { Start = 0, End = 1, SyncPoint = 2 };

class Region : public Kiln::StatefulDestructible,
	       public Trimmable,
	       public Movable,
	       public boost::enable_shared_from_this<Region>
{
public:
	typedef std::vector<boost::shared_ptr<Source>> SourceList;

	~Region () override;

	std::string const& name () const { return _name.val (); }
	void set_name (std::string const&);
	/* the user's rename: false, the name kept, for an empty one or one
	 * holding '/' or ':' (names of files are made from it) */
	bool rename (std::string const&);

	/* the user's free text about the region, kept with it */
	std::string const& tags () const { return _tags; }
	void set_tags (std::string const&);

	samplepos_t position () const { return _position; }
	samplecnt_t length () const { return _length; }
	samplepos_t start () const { return _start; }
	samplepos_t last_sample () const { return _position + _length - 1; }
	samplepos_t end () const { return _position + _length; }
	layer_t layer () const { return _layer; }
	bool muted () const { return _muted; }
	bool opaque () const { return _opaque; }
	bool locked () const { return _locked; }
	bool video_locked () const { return _video_locked; }
	bool position_locked () const { return _position_locked; }
	bool hidden () const { return _hidden; }
	/* music time keeps the region at its bar and beat when the tempo map
	 * changes; audio regions start in audio time, MIDI ones in music time */
	PositionLockStyle position_lock_style () const { return (PositionLockStyle) _position_lock_style.val (); }
	void set_position_lock_style (PositionLockStyle);
	/* A region glued to bars and beats back to its musical position
	 * after the tempo map changed. */
	virtual void follow_tempo_map ();

	/* Where the contents lay when their source was recorded, and the
	 * move back there. */
	samplepos_t natural_position () const;
	void move_to_natural_position ();

	/* One new region per channel, each over that channel's source alone
	 * and otherwise like this one, appended to out; in no playlist. A
	 * region of one channel, or of notes, makes none. */
	virtual void separate_by_channel (std::vector<boost::shared_ptr<Region>>& out) const { (void) out; }

	/* This region is a piece of a cut one and starts (front) or ends
	 * (back) where it was cut: what the whole did at its own edge there
	 * (a fade) is not the piece's. Nothing to drop by default. */
	virtual void cut_at (bool front, bool back)
	{
		(void) front;
		(void) back;
	}

	virtual void set_position (samplepos_t);
	/* as above, a glued region taking its beat from the grid division
	 * the position was snapped to (see TempoMap::exact_qn_at_sample)
	 * rather than from the rounded sample */
	void set_position (samplepos_t, int32_t sub_num);
	virtual void set_length (samplecnt_t);
	/* Offset into the sources; kept within them. */
	virtual void set_start (samplepos_t);
	void set_muted (bool);
	void set_opaque (bool);
	void set_locked (bool);
	void set_video_locked (bool);
	void set_position_locked (bool);
	void set_hidden (bool);

	/* Moves the front edge to a new first sample, the end staying where
	 * it is (the start follows, kept within the sources). */
	void trim_front (samplepos_t new_position, int music_division = 0);
	/* Moves the last sample; the region stays at least one sample long
	 * and within its sources. */
	void trim_end (samplepos_t new_last_sample, int music_division = 0);
	/* Slides the contents under a region that stays in place. */
	void move_start (samplecnt_t distance, int music_division = 0);
	/* New first sample and length at once, the contents staying where
	 * they are on the timeline (kept within the sources). */
	void trim_to (samplepos_t position, samplecnt_t length, int music_division = 0);

	/* The sync point, given on the timeline; the region keeps it as a
	 * point of its sources, so it moves with the region. */
	void set_sync_position (samplepos_t absolute);
	void clear_sync_position ();
	bool sync_marked () const { return _sync_marked; }
	/* The sync point on the timeline (the position without one). */
	samplepos_t sync_position () const;
	/* Where the region goes so that its sync point lies at pos (never
	 * before 0). */
	samplepos_t adjust_to_sync (samplepos_t pos) const;
	/* Distance of the sync point from the region's first sample;
	 * direction 1 at or after it, -1 before it, 0 without a sync point. */
	samplecnt_t sync_offset (int& direction) const;

	/* The layer: the playlist stacks its regions and gives each the
	 * lowest layer above every region below it that it overlaps. */
	/* Places the region in the stacking at a layer (above the regions
	 * lower than it); without a playlist only stores it. */
	void set_layer (layer_t);
	void raise ();
	void lower ();
	void raise_to_top ();
	void lower_to_bottom ();

	/* The region takes part in a solo of the selected regions. */
	void set_selected_for_solo (bool yn) { _selected_for_solo = yn; }
	bool selected_for_solo () const { return _selected_for_solo; }

	/* Which ways the region's edges can still be trimmed within its
	 * sources. */
	enum TrimCapability {
		FrontTrimEarlier = 0x1,
		FrontTrimLater = 0x2,
		EndTrimEarlier = 0x4,
		EndTrimLater = 0x8,
	};
	unsigned trim_capabilities () const;

	/* Runs the filter on the region: 0 when it made its new regions
	 * (the filter's new_regions; none means the region is to go). */
	int apply (Filter&, Progress* = 0);

	/* The region's transients (onsets), as timeline positions in time
	 * order; they move with the region. Setting, moving and removing
	 * one announce valid_transients. */
	std::vector<samplepos_t> transients () const;
	void set_transients (std::vector<samplepos_t> const&);
	/* the transient at from (if any) moves to to */
	void update_transient (samplepos_t from, samplepos_t to);
	void remove_transient (samplepos_t where);

	/* Samples the sources hold past start. */
	samplecnt_t source_length (uint32_t n = 0) const;

	uint32_t n_channels () const { return (uint32_t) _sources.size (); }
	boost::shared_ptr<Source> source (uint32_t n = 0) const;
	SourceList const& sources () const { return _sources; }

	Session& session () const { return _session.session (); }
	SessionContext& session_context () const { return _session; }
	boost::shared_ptr<Playlist> playlist () const { return _playlist.lock (); }
	void set_playlist (boost::weak_ptr<Playlist> p) { _playlist = p; }

	bool covers (samplepos_t p) const { return p >= _position && p < end (); }
	/* shares at least one sample with [first, last] */
	bool overlaps (samplepos_t first, samplepos_t last) const { return _position <= last && end () > first; }

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

	/* an undo step or a redo: taken under the playlist's lock */
	bool apply_changes (Kiln::PropertyBase const&) override;
	using Kiln::Stateful::apply_changes;

	/* Every region's PropertyChanged, with the region, for those who
	 * watch all of them; not while the region is made or goes away. */
	static Kiln::Signal2<void, boost::shared_ptr<Region>, Kiln::PropertyChange const&> RegionPropertyChanged;

protected:
	friend class Playlist;

	/* Runs an edit under the playlist's write lock, so the process thread
	 * never sees it half done. */
	template <class F>
	void edit (F const& f);
	int set_state_locked (XMLNode const&, int version);

	Region (SessionContext&, SourceList const&, samplepos_t start, samplecnt_t length, std::string const& name);
	Region (SessionContext&, SourceList const&, XMLNode const&);

	void register_properties ();
	void post_set (Kiln::PropertyChange const&) override;
	void set_layer_only (layer_t l) { _layer = l; }
	/* how long the region may become from its start in its source */
	virtual samplecnt_t longest_length () const { return source_length () - _start; }

	SessionContext& _session;
	SourceList _sources;
	Kiln::Property<std::string> _name;
	Kiln::Property<samplepos_t> _position;
	Kiln::Property<samplecnt_t> _length;
	Kiln::Property<samplepos_t> _start;
	Kiln::Property<samplepos_t> _sync_position;
	Kiln::Property<bool> _sync_marked;
	Kiln::Property<bool> _muted;
	Kiln::Property<bool> _opaque;
	Kiln::Property<bool> _locked;
	Kiln::Property<bool> _video_locked;
	Kiln::Property<bool> _position_locked;
	Kiln::Property<bool> _hidden;
	Kiln::Property<int> _position_lock_style;
	layer_t _layer = 0;
	/* where a glued region sits in quarter notes, worked out for
	 * _glue_position (stale once the position moved) */
	mutable double _glue_quarter_note = 0;
	mutable samplepos_t _glue_position = -1;
	double glue_quarter_note () const;
	bool _selected_for_solo = false;
	std::string _tags;
	/* the transients, from the region's position */
	std::vector<samplecnt_t> _transients;
	boost::weak_ptr<Playlist> _playlist;
	Kiln::ScopedConnection _announce_change;
};

} // namespace SORREL

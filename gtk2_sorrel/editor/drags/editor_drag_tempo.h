/* The drags of the tempo map. TempoMarkerDrag moves a tempo marker or a
 * copy of it, or with the constraint modifier changes its tempo by
 * vertical movement (with the copy modifier too, its end tempo);
 * MeterMarkerDrag moves a meter marker or a copy of it; BBTRulerDrag
 * stretches the tempo section under the pointer so that the grabbed beat
 * follows the pointer; TempoTwistDrag changes a section's tempo by
 * vertical movement against the next one's; TempoEndDrag stretches the
 * end tempo of the section ending at a tempo marker so that the marker
 * follows the pointer.
 *
 * Every change of the map redraws its markers, so from the first move a
 * hidden item of the drag's own holds the grab. Each drag keeps the map's
 * state from before and records one undo step of the map on release; an
 * abort puts the map back. GUI thread only. */
#pragma once

#include <memory>
#include <string>

#include "sorrel/tempo.h"

#include "editor/drags/editor_drag.h"

class MeterMarker;
class TempoMarker;
class XMLNode;

namespace SorrelCanvas {
class Rectangle;
}

/* what the tempo drags share: the map's state before, the grab holder */
class TempoMapDrag : public EditorDrag
{
public:
	TempoMapDrag (Editor*, SorrelCanvas::Item*);
	~TempoMapDrag () override;

	bool allow_vertical_autoscroll () const override { return false; }

protected:
	SORREL::TempoMap& map () const;
	/* takes the map's state, opens the command and moves the grab to an
	 * item of the drag's own */
	void begin (std::string const& name);
	/* records the map's change as one undo step */
	void commit ();
	/* the map as it was; true when there was a change to take back */
	bool restore ();
	bool begun () const { return (bool) _before; }

private:
	std::unique_ptr<XMLNode> _before;
	std::unique_ptr<SorrelCanvas::Rectangle> _holder;
};

class TempoMarkerDrag : public TempoMapDrag
{
public:
	TempoMarkerDrag (Editor*, SorrelCanvas::Item*, bool copy);

	void start_grab (GdkEvent*, Gdk::Cursor* c = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	void setup_pointer_sample_offset () override;

private:
	/* only until the first move: the map's change redraws it */
	TempoMarker* _marker;
	SORREL::TempoSection* _section;
	bool _copy;
	bool _movable;
	SORREL::Tempo _grab_tempo;
	/* the map refused the copy: the drag does nothing more */
	bool _refused;
};

class MeterMarkerDrag : public TempoMapDrag
{
public:
	MeterMarkerDrag (Editor*, SorrelCanvas::Item*, bool copy);

	void start_grab (GdkEvent*, Gdk::Cursor* c = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_movement_matters () const override { return false; }
	void setup_pointer_sample_offset () override;

private:
	MeterMarker* _marker;
	SORREL::MeterSection* _section;
	bool _copy;
	Editing::GridType _saved_grid_type;
	Editing::SnapMode _saved_snap_mode;
	bool _refused;

	void restore_grid ();
};

/* the grabbed beat, rounded down to the grid's beat division */
class BBTRulerDrag : public TempoMapDrag
{
public:
	BBTRulerDrag (Editor*, SorrelCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor* c = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_movement_matters () const override { return false; }
	void setup_pointer_sample_offset () override;

private:
	double _grab_quarter_note;
	SORREL::TempoSection* _section;
	bool _valid;

	void show_tempi ();
};

class TempoTwistDrag : public TempoMapDrag
{
public:
	TempoTwistDrag (Editor*, SorrelCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor* c = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	void setup_pointer_sample_offset () override;

private:
	double _grab_quarter_note;
	SORREL::Tempo _grab_tempo;
	SORREL::TempoSection* _section;
	SORREL::TempoSection* _next_section;
	bool _valid;

	void show_tempi ();
};

class TempoEndDrag : public TempoMapDrag
{
public:
	TempoEndDrag (Editor*, SorrelCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor* c = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	void setup_pointer_sample_offset () override;

private:
	double _grab_quarter_note;
	SORREL::TempoSection* _section;
	bool _valid;

	SORREL::TempoSection* before () const;
	void show_tempi ();
};

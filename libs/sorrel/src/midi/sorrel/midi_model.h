/* MidiModel: the MIDI material of one source, as the source's file holds
 * it (events timed in beats from the source's start), the notes and patch
 * changes those events make, the settings of its controllers, and the diff
 * commands that edit them (midi_model_commands.cc). The source is
 * MidiSource (midi_source.h), which loads and writes the file.
 *
 * Non-audio threads only: nothing here runs in the process thread (MIDI
 * tracks play a copy laid out in sample time). */
#pragma once

#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <glibmm/threads.h>

#include <horolog/beats.h>
#include <kiln/command.h>
#include <kiln/signals.h>
#include <kiln/stateful.h>
#include <tessera/control_list.h>
#include <tessera/event.h>
#include <tessera/note.h>
#include <tessera/parameter.h>
#include <tessera/patch_change.h>
#include <tessera/sequence.h>

#include "sorrel/automation_list.h"

namespace SORREL {

class SessionContext;

/* The events of a source as they are in the file, and the notes they make
 * (a note-on paired with the next note-off of its channel and number),
 * which the editor draws. The notes are made again from the events by
 * rebuild_notes, which the source runs after every load and write; a note
 * still open when the events end lasts until the last event. A note's id
 * is its place among the note-ons, so the same file gives the same ids
 * in every run and a saved selection of notes finds them again.
 *
 * Program changes (with the bank selects just before them at their time
 * and channel) are read as patch changes the same way.
 *
 * The notes and patch changes are held in the event library's sequence,
 * the store every note set of the engine and the GUI uses (the editor's
 * cut buffer is one too). Its controls stay empty: a controller's values
 * are events here (control_points).
 *
 * Readers of the notes hold read_lock (); rebuild_notes takes the write
 * lock while it swaps the new notes in and then emits ContentsChanged
 * (in the rebuilding thread, without the lock).
 *
 * Edits go through diff commands (GUI thread), which change the note and
 * patch-change objects themselves, so that their ids and the pointers the
 * editor holds stay valid through undo and redo; the event list is then
 * written again from the notes, the patch changes and the other events.
 * An edited model is written to its file when the session is saved. */
class MidiModel : public Tessera::Sequence<Horolog::Beats>
{
public:
	typedef Tessera::Event<Horolog::Beats> Event;
	typedef std::vector<Event> Events;
	typedef Tessera::PatchChange<Horolog::Beats> PatchChangeType;

	/* Additions, removals and property changes of notes: one undo step. */
	class NoteDiffCommand : public ::Command
	{
	public:
		enum Property {
			NoteNumber = 0,
			Velocity = 1,
			StartTime = 2,
			Length = 3,
			Channel = 4,
		};

		NoteDiffCommand (MidiModel&, std::string const& name);

		/* the note gets an id of this model's */
		void add (NotePtr const&);
		void remove (NotePtr const&);
		/* note number, velocity and channel */
		void change (NotePtr const&, Property, uint8_t value);
		/* start time and length; a start before 0 is taken as 0 */
		void change (NotePtr const&, Property, Horolog::Beats value);

		std::list<NotePtr> const& added_notes () const { return _added; }
		std::list<NotePtr> const& removed_notes () const { return _removed; }
		bool adds_or_removes () const { return !_added.empty () || !_removed.empty (); }
		bool empty () const override { return _added.empty () && _removed.empty () && _changes.empty (); }

		void operator() () override;
		void undo () override;

		/* Saved by what each note was before and after the step (taken
		 * when it first ran), with the source's id: a loaded session's
		 * step finds its notes by those values, so it undoes and redoes
		 * as it did. */
		XMLNode& get_state () override;
		/* the step of a node get_state wrote, on that model; null when
		 * the node holds none */
		static NoteDiffCommand* from_state (MidiModel&, XMLNode const&);
		static char const* const node_name;

		/* a note's values, what a loaded step knows of it */
		struct Values {
			uint8_t channel, note, velocity, off_velocity;
			Horolog::Beats time, length;
			bool operator== (Values const&) const;
		};

	private:
		struct Change {
			NotePtr note;
			Property property;
			uint8_t old_value;
			uint8_t new_value;
			Horolog::Beats old_time;
			Horolog::Beats new_time;
		};
		void set (Change const&, bool forward);
		/* a loaded step, under the write lock: the note of one set of
		 * values takes the other, or comes or goes */
		void set_values (Values const* from, Values const* to);

		MidiModel& _model;
		std::list<NotePtr> _added;
		std::list<NotePtr> _removed;
		std::list<Change> _changes;
		/* what the step did, by values: taken the first time it runs, or
		 * read from the saved history (_loaded) */
		bool _recorded = false;
		bool _loaded = false;
		std::vector<Values> _added_values;
		std::vector<Values> _removed_values;
		std::vector<std::pair<Values, Values>> _changed_values;
	};

	/* Additions, removals and changes of patch changes: one undo step. */
	class PatchChangeDiffCommand : public ::Command
	{
	public:
		PatchChangeDiffCommand (MidiModel&, std::string const& name);

		void add (PatchChangePtr const&);
		void remove (PatchChangePtr const&);
		void change_time (PatchChangePtr const&, Horolog::Beats);
		void change_channel (PatchChangePtr const&, uint8_t);
		void change_program (PatchChangePtr const&, uint8_t);
		/* 14 bits, or -1 for none */
		void change_bank (PatchChangePtr const&, int);

		bool empty () const override { return _added.empty () && _removed.empty () && _changes.empty (); }

		void operator() () override;
		void undo () override;

	private:
		struct Change {
			PatchChangePtr patch;
			PatchChangeType before;
			PatchChangeType after;
		};
		Change& change_of (PatchChangePtr const&);

		MidiModel& _model;
		std::list<PatchChangePtr> _added;
		std::list<PatchChangePtr> _removed;
		std::list<Change> _changes;
	};

	/* One value of a controller, the pitch bender (14 bits) or channel
	 * pressure on one channel: what a controller lane draws and edits. */
	struct ControlPoint {
		Horolog::Beats time;
		uint16_t value;
		bool operator== (ControlPoint const& o) const { return time == o.time && value == o.value; }
	};
	typedef std::vector<ControlPoint> ControlPoints;

	/* Additions, removals and moves of the points of one parameter: one
	 * undo step. Values are clamped to the parameter's range. */
	class ControlDiffCommand : public ::Command
	{
	public:
		ControlDiffCommand (MidiModel&, std::string const& name, Tessera::Parameter const&);

		void add (ControlPoint const&);
		void remove (ControlPoint const&);
		void move (ControlPoint const& from, ControlPoint const& to);

		Tessera::Parameter const& parameter () const { return _param; }
		bool empty () const override { return _ops.empty (); }

		void operator() () override;
		void undo () override;

	private:
		struct Op {
			bool add;
			ControlPoint point;
			/* a removal found its point (and so undo puts it back) */
			bool done;
		};

		MidiModel& _model;
		Tessera::Parameter _param;
		std::vector<Op> _ops;
	};

	/* controller (13), pitch bender (15) and channel pressure (16) */
	static bool is_control_parameter (Tessera::Parameter const&);
	/* the control parameter a message sets (a controller, the bender or
	 * channel pressure); false for any other message */
	static bool control_parameter_of (uint8_t const* bytes, uint32_t size, Tessera::Parameter&);
	/* the message that sets a control parameter to a value (clamped to
	 * its range), into bytes; its size */
	static uint32_t control_message (Tessera::Parameter const&, uint16_t value, uint8_t bytes[3]);

	/* How the points of a control parameter play, the engine's mode for
	 * a controller lane: in state Off none of them plays, in any other
	 * they do; with Discrete each value holds until the next point, with
	 * any other style (Linear is what a controller lane offers) the
	 * value moves in a straight line from one point to the next. Play
	 * and Discrete until set. Saved with the source; each change is told
	 * by ControlSettingsChanged, in the setting thread. Any non-audio
	 * thread. */
	struct ControlSettings {
		AutoState state = Play;
		Tessera::ControlList::InterpolationStyle style = Tessera::ControlList::Discrete;
		bool operator== (ControlSettings const& o) const { return state == o.state && style == o.style; }
		bool operator!= (ControlSettings const& o) const { return !(*this == o); }
	};
	ControlSettings control_settings (Tessera::Parameter const&) const;
	void set_control_settings (Tessera::Parameter const&, ControlSettings const&);
	/* the parameters whose settings are not the first ones */
	std::map<Tessera::Parameter, ControlSettings> changed_control_settings () const;
	Kiln::Signal1<void, Tessera::Parameter> ControlSettingsChanged;

	MidiModel () {}
	MidiModel (MidiModel const&) = delete;
	MidiModel& operator= (MidiModel const&) = delete;

	/* none: see control_points */
	boost::shared_ptr<Tessera::Control> control_factory (Tessera::Parameter const&) override
	{
		return boost::shared_ptr<Tessera::Control> ();
	}

	Events const& events () const { return _events; }
	Events& events () { return _events; }

	/* One byte: 0 sustained notes, 1 percussive (note-offs ignored). */
	uint8_t note_mode () const { return _note_mode; }
	void set_note_mode (uint8_t m) { _note_mode = m; }

	/* notes () in start-time order and patch_changes () in time order,
	 * read under read_lock () */
	/* the lowest and highest note number of the notes (127 and 0 without notes) */
	uint8_t lowest_note () const { return _lowest; }
	uint8_t highest_note () const { return _highest; }

	/* the points of a parameter in time order; takes the read lock */
	ControlPoints control_points (Tessera::Parameter const&) const;
	/* the parameters that have points here */
	std::set<Tessera::Parameter> contained_automation () const;

	void rebuild_notes ();
	Kiln::Signal0<void> ContentsChanged;
	/* after ContentsChanged, when a command changed the model (never
	 * under the source's lock, unlike a rebuild after a write) */
	Kiln::Signal0<void> Edited;

	/* Commands of this model, owned by the caller until applied. */
	NoteDiffCommand* new_note_diff_command (std::string const& name);
	PatchChangeDiffCommand* new_patch_change_diff_command (std::string const& name);
	/* an empty pointer for a parameter that is no control parameter */
	ControlDiffCommand* new_control_diff_command (std::string const& name, Tessera::Parameter const&);
	/* Runs the command and enters it into the session's history (taking
	 * it over): as a step of its own, or joining the step the caller has
	 * opened with begin_reversible_command. */
	void apply_command (SessionContext&, ::Command*);
	void apply_command_as_subcommand (SessionContext&, ::Command*);

	/* edited (): changed by a command since the file was last read or
	 * written (set_edited) */

	/* the source that holds the model, whose id its saved steps name */
	Kiln::Stateful const* source () const { return _source; }
	void set_source (Kiln::Stateful const* s) { _source = s; }

private:
	friend class NoteDiffCommand;
	friend class PatchChangeDiffCommand;
	friend class ControlDiffCommand;

	/* after an edit: the events written from the notes and the rest */
	void edited_contents ();
	void note_range ();

	mutable std::mutex _settings_lock;
	std::map<Tessera::Parameter, ControlSettings> _settings;

	Events _events;
	/* what is neither a note nor a patch change, as read */
	Events _other_events;
	Tessera::event_id_t _next_note_id = 0;
	uint8_t _note_mode = 0;
	uint8_t _lowest = 127;
	uint8_t _highest = 0;
	Kiln::Stateful const* _source = nullptr;
};

} // namespace SORREL

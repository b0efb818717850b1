/* ExportProfileManager: what one export window exports, as the window's
 * pages edit it: the channel configurations (one per set of files: the
 * mix, or one stem each), and the outputs, as two parallel lists: format
 * state i and file-name state i together make one kind of output file.
 * It also keeps, in the export profile store's folder, the format
 * profiles the format states choose from and the window's presets.
 *
 * The lists of outputs are never left empty once set up: their accessors
 * throw std::runtime_error for an empty one, and the last state of a list
 * is not removed.
 *
 * GUI thread only; allocates; the profile operations do file I/O. */
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kiln/signals.h"
#include "sorrel/export_channel_configuration.h"
#include "sorrel/export_filename.h"
#include "sorrel/export_format_specification.h"
#include "sorrel/export_preset.h"
#include "sorrel/export_timespan.h"

class XMLNode;

namespace SORREL {

class Session;

class ExportProfileManager
{
public:
	/* what the window exports; the kind decides the channels it starts with */
	enum ExportType { SessionExport = 0, RangeMarkerExport, TimeSelectionExport, SingleRegionExport, StemsExport };

	/* folder: where the format profiles are stored; empty for none */
	explicit ExportProfileManager (std::string const& folder = std::string (), ExportType type = SessionExport);
	/* the window's manager: the profiles and presets of the user's
	 * configuration folder, the mix read from this session's master */
	ExportProfileManager (Session&, ExportType);

	ExportType type () const { return _type; }

	/* the editor's time selection as the window offers it; 0 to 0 for none */
	void set_selection_range (int64_t start, int64_t end)
	{
		_selection_start = start;
		_selection_end = end;
	}
	bool has_selection_range () const { return _selection_start != 0 || _selection_end != 0; }
	int64_t selection_start () const { return _selection_start; }
	int64_t selection_end () const { return _selection_end; }

	/* Lists the stored format profiles and presets and fills every list
	 * that is still empty: one output from the preset hooks' settings and
	 * name (the defaults without them), and one channel configuration,
	 * the master's outputs for the session, a range or the selection, an
	 * empty one for a region or stems, whose pages fill it. Afterwards no
	 * list is empty. errors (): what could not be read. */
	void load_profile ();

	struct ChannelConfigState {
		ChannelConfigState ()
			: config (new ExportChannelConfiguration)
		{
		}
		ExportChannelConfigPtr config;
	};
	typedef boost::shared_ptr<ChannelConfigState> ChannelConfigStatePtr;
	typedef std::list<ChannelConfigStatePtr> ChannelConfigStateList;

	/* the pages empty and refill it; an empty list exports nothing */
	ChannelConfigStateList& get_channel_configs () { return _channel_configs; }
	ChannelConfigStateList const& get_channel_configs () const { return _channel_configs; }

	/* a new state without channels, appended to the list */
	ChannelConfigStatePtr add_channel_config ()
	{
		ChannelConfigStatePtr s (new ChannelConfigState);
		_channel_configs.push_back (s);
		return s;
	}

	typedef std::list<ExportFormatSpecPtr> FormatList;

	/* One output's format: the profiles to choose from (the manager's own
	 * list, shared by every state), the chosen one, and the settings the
	 * file is written with. The settings are the output's own: they begin
	 * as a copy of the chosen profile and are then changed on its page, so
	 * that two outputs on one profile never change each other. */
	struct FormatState {
		FormatState (boost::shared_ptr<FormatList const> l, ExportFormatSpecPtr s)
			: list (l)
			, settings (s)
		{
		}
		boost::shared_ptr<FormatList const> list;
		/* may be empty */
		ExportFormatSpecPtr format;
		/* never empty */
		ExportFormatSpecPtr settings;
	};
	typedef boost::shared_ptr<FormatState> FormatStatePtr;
	typedef std::list<FormatStatePtr> FormatStateList;

	struct FilenameState {
		explicit FilenameState (ExportFilenamePtr f)
			: filename (f)
		{
		}
		ExportFilenamePtr filename;
	};
	typedef boost::shared_ptr<FilenameState> FilenameStatePtr;
	typedef std::list<FilenameStatePtr> FilenameStateList;

	/* The spans chosen on the window's span page, one list per state;
	 * every chosen span is written by every channel configuration and
	 * output. The page refills a list; an empty one exports nothing. */
	typedef std::list<ExportTimespanPtr> TimespanList;
	typedef boost::shared_ptr<TimespanList> TimespanListPtr;
	/* how the span page shows positions and lengths */
	enum TimeFormat { Timecode = 0, BBT, MinSec, Samples };
	struct TimespanState {
		TimespanState ()
			: timespans (new TimespanList)
		{
		}
		TimespanListPtr timespans;
		TimeFormat time_format = Timecode;
	};
	typedef boost::shared_ptr<TimespanState> TimespanStatePtr;
	typedef std::list<TimespanStatePtr> TimespanStateList;

	/* throws when empty */
	TimespanStateList const& get_timespans () const;
	TimespanStatePtr add_timespan_state ()
	{
		TimespanStatePtr s (new TimespanState);
		_timespans.push_back (s);
		return s;
	}

	/* the outputs, in order; throw when empty */
	FormatStateList const& get_formats () const;
	FilenameStateList const& get_filenames () const;

	/* appended, without a chosen profile; settings: the output's own */
	FormatStatePtr add_format_state (ExportFormatSpecPtr settings);
	FilenameStatePtr add_filename_state (ExportFilenamePtr);
	/* empties both lists, for a preset that brings its own outputs */
	void clear_outputs ();

	/* copies, appended: the same choice of profile, settings and name */
	FormatStatePtr duplicate_format_state (FormatStatePtr);
	FilenameStatePtr duplicate_filename_state (FilenameStatePtr);
	/* false when the state is not listed or is the only one */
	bool remove_format_state (FormatStatePtr);
	bool remove_filename_state (FilenameStatePtr);

	/* The format profiles. Each change of the list or of a profile saved
	 * is announced by ProfileListChanged. */
	FormatList const& get_format_profiles () const { return *_format_list; }
	/* replaces the list with the profiles stored in the folder */
	void load_format_profiles ();
	/* the file written, or empty when it could not be (see errors (); the
	 * error stream says which profile) */
	std::string save_format_to_disk (ExportFormatSpecPtr);
	/* gone from the list and the folder; a state that chose it chooses none */
	void remove_format_profile (ExportFormatSpecPtr);
	/* back to its stored settings; one never stored is left as it is */
	void revert_format_profile (ExportFormatSpecPtr);
	/* a new profile with an id of its own, a copy of original (the
	 * defaults when empty), appended to the list */
	ExportFormatSpecPtr get_new_format (ExportFormatSpecPtr original);
	Kiln::Signal0<void> ProfileListChanged;

	/* The presets: the outputs (each one's chosen profile and file name)
	 * as the manager keeps them, with what the window adds through its
	 * hooks (the choices only it holds). Listed by name; the current
	 * preset is the one last loaded, made or saved. */
	typedef std::list<ExportPresetPtr> PresetList;
	struct PresetHooks {
		/* adds the window's part to a preset being written */
		std::function<void (XMLNode&)> save;
		/* takes the window's part of a preset just loaded, after the
		 * manager set its own; outputs: whether they were replaced */
		std::function<void (XMLNode const&, bool outputs)> load;
		/* the settings and the name a loaded output begins from */
		std::function<ExportFormatSpecPtr ()> new_settings;
		std::function<ExportFilenamePtr ()> new_filename;
	};
	void set_preset_hooks (PresetHooks const& h) { _preset_hooks = h; }

	PresetList const& get_presets () const { return _presets; }
	ExportPresetPtr current_preset () const { return _current_preset; }
	/* lists the presets stored in the folder; a damaged one is left out
	 * (and on disk) and said in errors () */
	void load_presets ();
	/* its settings are the manager's now; false when it is gone from the
	 * folder or cannot be read (it still becomes current) */
	bool load_preset (ExportPresetPtr);
	/* the settings under a new preset of that name; empty when it could
	 * not be written (see errors ()) */
	ExportPresetPtr new_preset (std::string const& name);
	/* into the current preset under that name, a new one when none is */
	ExportPresetPtr save_preset (std::string const& name);
	/* the current preset, from the list and the folder */
	void remove_preset ();

	/* One file the export would write: a span, the file's own channels
	 * (a split configuration gives one file per channel), the output it
	 * is written for and its full path. */
	struct PlannedFile {
		ExportTimespanPtr timespan;
		ExportChannelConfigPtr channels;
		FormatStatePtr format;
		FilenameStatePtr filename;
		std::string path;
	};
	/* spans, then outputs in list order; empty when no span or no
	 * channel is chosen */
	std::vector<PlannedFile> planned_files () const;

	/* What stands in the way of an export (errors), what is only worth
	 * knowing (warnings), and the existing files it would overwrite. */
	struct Warnings {
		std::list<std::string> errors;
		std::list<std::string> warnings;
		std::list<std::string> conflicting_filenames;
	};
	typedef boost::shared_ptr<Warnings> WarningsPtr;
	WarningsPtr get_warnings () const;

	/* Hands every planned file to the session's export handler, after
	 * forgetting what it held, so that its do_export () writes them.
	 * Throws std::runtime_error when there is no session or the profile
	 * has an error; the handler is then left empty. */
	void prepare_for_export ();

	/* The outputs of the last window of this kind (each one's format
	 * settings, chosen profile and file name; a region's window keeps its
	 * own label), kept in
	 * the session's state: load_profile begins from them. The window
	 * hands them over at each change it marks the session modified for. */
	void remember_outputs () const;

	/* what the last profile operation could not do; empty when it did all */
	std::string const& errors () const { return _errors; }

private:
	Session* _session = nullptr;
	ExportType _type;
	int64_t _selection_start = 0;
	int64_t _selection_end = 0;
	std::string _folder;
	std::string _errors;
	ChannelConfigStateList _channel_configs;
	TimespanStateList _timespans;
	boost::shared_ptr<FormatList> _format_list;
	FormatStateList _formats;
	FilenameStateList _filenames;

	ExportPresetPtr write_preset (std::string const& id, std::string const& name);
	XMLNode* preset_state (std::string const& id, std::string const& name) const;
	/* remembered: the outputs' settings too */
	bool restore_outputs (XMLNode const&, bool remembered = false);
	XMLNode* remembered_outputs () const;

	PresetHooks _preset_hooks;
	PresetList _presets;
	ExportPresetPtr _current_preset;
};

typedef boost::shared_ptr<ExportProfileManager> ExportProfileManagerPtr;

} // namespace SORREL

/* SessionState: saving and keeping the session's state, owned by the
 * session (Session::state ()): the state file and its snapshots,
 * templates, save-as, rename, archives, the safety backup and the
 * windows' own state beside the state file. */

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <kiln/file_archive.h>
#include <kiln/signals.h>

class XMLNode;

namespace SORREL {

class InstantXML;
class Progress;
class Session;

class SessionState
{
public:
	explicit SessionState (Session&);
	~SessionState ();

	SessionState (SessionState const&) = delete;
	SessionState& operator= (SessionState const&) = delete;

	/* Saves under the snapshot (empty: the current one). pending writes
	 * the pending-state file instead; switch_to makes the snapshot the
	 * current one; template_only writes the state as a template. 0 on
	 * success. */
	int save_state (std::string const& snapshot_name = std::string (), bool pending = false,
			bool switch_to_snapshot = false, bool template_only = false, bool for_archive = false,
			bool only_used_assets = false);
	/* Holds saves of the current snapshot back while it lives (GUI
	 * thread): save_state of the state or the pending state then only
	 * notes the wish and returns 1; the last holder to go makes the
	 * saves wished meanwhile, the state before the pending state. */
	class StateProtector
	{
	public:
		explicit StateProtector (Session&);
		~StateProtector ();
		StateProtector (StateProtector const&) = delete;
		StateProtector& operator= (StateProtector const&) = delete;

	private:
		SessionState& _state;
	};
	bool state_saving_suspended () const { return _state_saving_suspended > 0; }
	/* Writes the current state as the template `name` in the user's
	 * templates folder: 0 on success, -2 when that template exists and
	 * replace_existing is false, -1 on other failures. */
	int save_template (std::string const& name, std::string const& description = std::string (),
			   bool replace_existing = false);

	/* A save-as request: the GUI fills the first six fields, the engine
	 * the new folder (or the failure text) and reports progress while it
	 * copies media (fraction, bytes copied, bytes in all). */
	struct SaveAs {
		std::string new_parent_folder;
		std::string new_name;
		bool switch_to = false;
		bool include_media = false;
		bool copy_media = false;
		bool copy_external = false;
		std::string new_session_folder;
		Kiln::Signal3<bool, float, int64_t, int64_t> progress;
		std::string failure_text;
	};
	/* Writes the session as a new one in new_parent_folder/new_name: with
	 * its media (copied, or referred to where it is) or without (tracks
	 * and busses only). With media and switch_to this session becomes the
	 * new one. 0 on success; -1 with failure_text set. */
	int save_as (SaveAs&);

	/* Renames the session: its folder, its audio folder and the current
	 * snapshot's state file take the new name. 0 on success, -1 when a
	 * folder of that name exists, -2 when renaming failed part way (the
	 * error stream says what is where). */
	int rename (std::string const& new_name);

	/* How archiving stores the audio: as it is, or as FLAC. */
	enum ArchiveEncode {
		NO_ENCODE = 0,
		FLAC_16BIT = 1,
		FLAC_24BIT = 2,
	};
	/* Writes dest/name + session_archive_suffix: a copy of the session as
	 * it is now (the current snapshot, every file it uses, from outside
	 * the folder too; unused sources left out when asked). The progress
	 * receiver hears -1 before copying and packing, 2 before encoding and
	 * 0..1 within each. 0 on success; -1 (the error stream says why) with
	 * no archive written. */
	int archive_session (std::string const& dest, std::string const& name,
			     ArchiveEncode compress_audio = FLAC_16BIT,
			     Kiln::FileArchive::CompressionLevel compression_level = Kiln::FileArchive::CompressGood,
			     bool only_used_sources = false, Progress* progress = 0);

	/* Deletes a snapshot's state file (never the current snapshot's);
	 * renames one (the current snapshot follows). 0 on success. */
	int remove_state (std::string const& snapshot_name);
	int rename_state (std::string const& old_name, std::string const& new_name);

	/* Snapshot names that have a state file in the folder. */
	std::vector<std::string> possible_states () const;
	static std::vector<std::string> possible_states (std::string const& folder);
	/* The snapshot last saved in the folder (its newest state file); empty
	 * when there is none. */
	static std::string get_snapshot_from_instant (std::string const& folder);

	/* False when the folder or the state file may not be written: such a
	 * session is opened as it is and neither saves nor records. */
	bool writable () const { return _writable; }
	/* Under an external session manager, which names, opens and saves the
	 * session (GUI thread). Not saved: each run is told again. */
	void set_session_manager_controlled (bool yn) { _session_manager_controlled = yn; }
	bool session_manager_controlled () const { return _session_manager_controlled; }

	/* The safety backup: the state as the pending-state file, when there
	 * are unsaved changes and nothing is being recorded. The next load
	 * offers it through AskAboutPendingState; a full save removes it, and
	 * so does remove_pending_capture_state. */
	void maybe_write_autosave ();
	void remove_pending_capture_state ();
	/* The windows' own state beside the state file (instant.xml): the
	 * node (made with new) replaces the one of its name; write_to_file
	 * saves the file at once. Not the session's state: it does not make
	 * the session dirty and outlives a close without saving. */
	void add_instant_xml (XMLNode&, bool write_to_file = true);
	XMLNode* instant_xml (std::string const& name);
	Kiln::Signal1<void, std::string> StateSaved;
	/* save_state is about to write the state (a pending state too), in
	 * the saving thread: a holder of extra XML brings it up to date */
	Kiln::Signal0<void> AboutToSaveState;
	/* someone other than the GUI (a script, a control surface) asks the
	 * owner of the session to save it under the snapshot (empty: the
	 * current one) */
	Kiln::Signal1<void, std::string> SaveSessionRequested;

private:
	friend class Session;

	Session& _session;
	int _state_saving_suspended = 0;
	bool _save_queued = false;
	bool _save_queued_pending = false;
	bool _writable = true;
	bool _session_manager_controlled = false;
	std::unique_ptr<InstantXML> _instant_xml; // complete type in the sources
};

} // namespace SORREL

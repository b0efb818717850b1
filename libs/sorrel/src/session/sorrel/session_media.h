/* SessionMedia: the session's sources, what imports and recordings add
 * to them, the whole-file and unplaced regions, the clean-up of unused
 * files and the peak files, owned by the session (Session::media ()). */

#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <glibmm/threads.h>

#include <kiln/id.h>
#include <kiln/signals.h>

#include "sorrel/chan_count.h"
#include "sorrel/types.h"

namespace SORREL {

class AudioFileSource;
class ImportStatus;
class MidiSource;
class Playlist;
class Region;
class Session;
class Source;
class Track;
struct CleanupReport;

class SessionMedia
{
public:
	explicit SessionMedia (Session&);
	~SessionMedia ();

	SessionMedia (SessionMedia const&) = delete;
	SessionMedia& operator= (SessionMedia const&) = delete;

	void add_source (boost::shared_ptr<Source>);
	void remove_source (boost::weak_ptr<Source>);
	boost::shared_ptr<Source> source_by_id (Kiln::ID const&) const;
	std::map<Kiln::ID, boost::shared_ptr<Source>> sources () const;
	/* How many sources an import made from the file at that path. */
	uint32_t count_sources_by_origin (std::string const& path) const;
	/* The session's source that reads that channel of the file at that
	 * path where it lies; empty when there is none. */
	boost::shared_ptr<AudioFileSource> audio_source_by_path_and_channel (std::string const& path,
									     uint16_t channel) const;
	/* Names of the sources of that type whose files the load did not find
	 * and that stand in for them (audio: SilentFileSource, silence; MIDI:
	 * an empty MidiSource flagged missing). */
	std::list<std::string> missing_filesources (DataType) const;
	/* Names of the plug-ins of the state that this system does not have:
	 * each stands in as an inactive processor that keeps its settings and
	 * saves them back as they were. */
	std::list<std::string> unknown_processors () const;
	/* Where files of the type are looked for: the session's own media
	 * folders, then the folders of its "audio-search-path" or
	 * "midi-search-path". */
	std::vector<std::string> source_search_path (DataType) const;
	/* A folder where a missing file is also looked for, by its name, when
	 * the answer to MissingFile is to look again. */
	void set_missing_file_replacement (std::string const& folder) { _missing_file_replacement = folder; }
	std::string const& missing_file_replacement () const { return _missing_file_replacement; }
	/* Copies (converting the rate and format to the session's) every
	 * channel of an audio file into the session's audio folder as mono
	 * sources, one per channel. Throws Session::Failed naming the file. */
	std::vector<boost::shared_ptr<AudioFileSource>> import_audio_file (std::string const& path);
	/* A new, empty writable MIDI source in the session's MIDI folder for
	 * the track, named after it; its name is one that no take of the
	 * track's recording can come to; null when the folder cannot take it. */
	boost::shared_ptr<MidiSource> create_midi_source_by_stealing_name (boost::shared_ptr<Track>);
	/* Whether a new MIDI source may take this file: none is there and no
	 * source of the session has it, written yet or not. */
	bool midi_path_free (std::string const& path) const;
	/* Copies every audio and MIDI file the session uses from outside its
	 * folder into its media folders (under a free name) and has the
	 * sources use the copies; copying is told the number of each file
	 * (from 1), the number of files and the file's name before it is
	 * copied, in this thread. A file that cannot be copied (or is not a
	 * plain file) is named on the error stream and stays where it is. */
	void bring_all_sources_into_session (
		std::function<void (uint32_t n, uint32_t total, std::string const& name)> const& copying);
	/* Takes back what import_audio_file made: the sources, their
	 * whole-file regions and their files. */
	void drop_imported_sources (std::vector<boost::shared_ptr<AudioFileSource>> const&);
	/* The worker of a file import, in a non-audio thread: each of the
	 * status's paths in order, an audio file as above (at the status's
	 * conversion quality) or a Standard MIDI File into a MIDI source, each
	 * with its whole-file region; the sources are appended to the status.
	 * current, doing_what and progress follow the work; a cancel stops
	 * within a block and the file in work leaves nothing. A file that is
	 * refused leaves nothing and adds its message to errors. Sets done
	 * when it returns. */
	void import_files (ImportStatus&);

	/* Clean-up. cleanup_sources drops the undo history, then moves the
	 * session's own files of the sources that no playlist uses, neither
	 * the session's nor any other snapshot's, into the dead folder, drops
	 * those sources with their peak files and saves the state; files
	 * outside the session folder stay. -1 (nothing moved) while
	 * recording, or when a snapshot cannot be read or the state not
	 * saved. cleanup_trash_sources deletes the dead folder's files. Both
	 * fill the report and return 0 on success. */
	int cleanup_sources (CleanupReport&);
	int cleanup_trash_sources (CleanupReport&);
	/* lanes: cleanup_sources asks about each shown playlist that no track
	 * uses, in the emitting thread, which waits: 2 delete it and every
	 * further one, 1 delete it, 0 keep it, -2 keep it and every further
	 * one, -1 (or anything else) stop the clean-up, which then changes
	 * nothing. No handler: every playlist is kept. */
	static Kiln::Signal1<int, boost::shared_ptr<Playlist>> AskAboutPlaylistDeletion;

	/* shell: whole-file regions. Each recorded take and imported file
	 * gets one: a region over the whole of its sources that lies in no
	 * playlist and stands for the file in the session's region list
	 * (saved as "Regions"). cleanup_regions drops those whose sources no
	 * playlist plays, the unused playlists included; cannot be undone.
	 * The number dropped. Non-audio threads. */
	void add_whole_file_region (boost::shared_ptr<Region>);
	RegionList whole_file_regions () const;
	/* the whole-file regions came or went, in the thread that changed them */
	Kiln::Signal0<void> WholeFileRegionsChanged;
	/* Regions the user made and put on no playlist (a region made from
	 * the time selection): kept, saved as "UnplacedRegions" and shown in
	 * the region list until cleanup_regions drops them with the other
	 * unused ones; the clean-up of sources keeps their files. A region
	 * added is announced (RegionFactory::CheckNewRegion). Non-audio
	 * threads. */
	void add_unplaced_region (boost::shared_ptr<Region>);
	RegionList unplaced_regions () const;
	bool is_unplaced_region (boost::shared_ptr<Region const>) const;
	uint32_t cleanup_regions ();
	/* The peak files are dropped and made again in the background (the
	 * sources' peaks are not ready until then); not while recording. */
	bool can_cleanup_peakfiles () const;
	int cleanup_peakfiles ();
	/* peaks/<file name>.peak for the session's own audio files; a file
	 * from elsewhere has a hash of its folder added to the name, a
	 * channel past the first its number */
	std::string peak_file_path (std::string const& source_path, uint16_t channel = 0) const;

private:
	friend class Session;
	friend class SessionLoader;

	Session& _session;
	mutable Glib::Threads::Mutex _source_lock;
	std::map<Kiln::ID, boost::shared_ptr<Source>> _sources;
	/* shell: whole-file regions, under _source_lock */
	RegionList _whole_file_regions;
	/* under _source_lock */
	RegionList _unplaced_regions;
	void drop_whole_file_regions_of (std::set<Kiln::ID> const& sources, RegionList* dropped = 0);
	std::string _missing_file_replacement;
	/* filled while the state loads */
	std::list<std::string> _unknown_processors;
};

} // namespace SORREL

/* SessionLoader: reading a session's state file or a template into the
 * session, making its routes and sources from their state, asking about
 * missing files and keeping the repairs the load made, owned by the
 * session (its own code only). Loading thread. */

#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/types.h"

class XMLNode;

namespace SORREL {

class AudioFileSource;
class DataType;
class Route;
class Session;
class Source;

class SessionLoader
{
public:
	explicit SessionLoader (Session&);
	~SessionLoader ();

	SessionLoader (SessionLoader const&) = delete;
	SessionLoader& operator= (SessionLoader const&) = delete;

	void load_state_file (std::string const& snapshot);
	void copy_template (std::string const& mix_template);
	void keep_older_state_file (std::string const& file, int version);
	/* lost_master: the master bus, whose flags the state lost */
	boost::shared_ptr<Route> route_from_state (XMLNode const&, int version, bool lost_master = false);
	/* the routes of a "Routes" node, the master found again when it lost its kind */
	RouteList routes_from_state (XMLNode const& routes, int version);
	/* session: the whole state, for what a source node lacks; null for
	 * a source no region uses whose file a clean-up moved away */
	boost::shared_ptr<Source> source_from_state (XMLNode const&, XMLNode const& session);
	boost::shared_ptr<Source> audio_source_from_state (XMLNode const&, XMLNode const& session);
	/* warns when a file's length, rate or channels are not what the state recorded */
	void report_changed_file (AudioFileSource const&, XMLNode const& node);
	boost::shared_ptr<Source> midi_source_from_state (XMLNode const&, XMLNode const& session);
	/* Where a source's file is, asking MissingFile while it is away: an
	 * empty string once the user skips it; throws Failed when the user
	 * stops the load. */
	std::string ask_for_missing_file (std::string const& path, DataType);
	/* before the routes, which join them by name and number */
	void load_groups_and_vcas (XMLNode const&, int version);
	/* before the sources: tapes that takes which never ended went over
	 * (the program or the computer stopped) get back what they held */
	void give_back_tapes ();

	/* see Session::note_repair and Session::load_repairs */
	void note_repair (std::string const& kind);
	std::vector<std::string> const& load_repairs () const { return _load_repairs; }

	/* while a state file is read into the session */
	bool loading () const { return _loading; }
	/* the state loaded is the crash-recovery file's */
	bool recovered_pending () const { return _recovered_pending; }

private:
	Session& _session;
	bool _recovered_pending = false;
	bool _loading = false;
	std::vector<std::pair<std::string, uint32_t>> _repairs; // kind, times, while loading
	std::vector<std::string> _load_repairs;
	bool _skip_missing_files = false;             // "skip all" answered during this load
	std::set<std::string> _skipped_missing_files; // "skip" answered for these
};

} // namespace SORREL

/* The undo history saved beside a snapshot, read back into commands on
 * the session's objects. */

#include <sys/time.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <set>

#include <kiln/compose.h>
#include <kiln/demangle.h>
#include <kiln/error.h>
#include <kiln/file_utils.h>
#include <kiln/memento_command.h>
#include <kiln/stateful_diff_command.h>
#include <kiln/undo.h>
#include <kiln/xml++.h>

#include "sorrel/audio_region.h"
#include "sorrel/automation_list.h"
#include "sorrel/control_value_command.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/location.h"
#include "sorrel/midi_automation_list_binder.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"

namespace SORREL {

namespace {

/* the before and after states of a memento node, as the command's name
 * tells; false when the node holds neither */
bool
memento_states (XMLNode const& node, XMLNode*& before, XMLNode*& after)
{
	XMLNodeList const& kids = node.children ();
	auto nth = [&kids] (size_t i) -> XMLNode* {
		size_t n = 0;
		for (XMLNode* k : kids) {
			if (n++ == i) {
				return new XMLNode (*k);
			}
		}
		return nullptr;
	};
	before = nullptr;
	after = nullptr;
	if (node.name () == "MementoCommand") {
		before = nth (0);
		after = nth (1);
		if (!before || !after) {
			delete before;
			delete after;
			before = after = nullptr;
			return false;
		}
	} else if (node.name () == "MementoUndoCommand") {
		before = nth (0);
	} else {
		after = nth (0);
	}
	return before || after;
}

template <class T>
Command*
memento (T& object, XMLNode const& node)
{
	XMLNode *before, *after;
	return memento_states (node, before, after) ? new MementoCommand<T> (object, before, after) : nullptr;
}

/* takes the binder over, also when the node holds no state */
template <class T>
Command*
memento (MementoCommandBinder<T>* binder, XMLNode const& node)
{
	XMLNode *before, *after;
	if (!memento_states (node, before, after)) {
		delete binder;
		return nullptr;
	}
	return new MementoCommand<T> (binder, before, after);
}

bool
names_a_playlist (std::string const& type)
{
	return type == "SORREL::Playlist" || type == "SORREL::AudioPlaylist" || type == "SORREL::MidiPlaylist";
}

bool
names_a_region (std::string const& type)
{
	return type == "SORREL::Region" || type == "SORREL::AudioRegion" || type == "SORREL::MidiRegion";
}

} // namespace

/* One saved command, or none when its object or kind is unknown here.
 * singles: the objects registered for memento commands that are the only
 * ones of their kind, by their type's name. */
static Command*
command_from_state (Session& s, XMLNode const& node, std::map<Kiln::ID, boost::shared_ptr<Region>> const& regions,
		    std::map<std::string, Kiln::StatefulDestructible*> const& singles)
{
	if (node.name () == ControlValueCommand::node_name) {
		return ControlValueCommand::from_state (s, node);
	}
	if (node.name () == MidiModel::NoteDiffCommand::node_name) {
		std::string source_id;
		boost::shared_ptr<MidiSource> src = node.get_property ("source-id", source_id)
							    ? boost::dynamic_pointer_cast<MidiSource> (
								      s.media ().source_by_id (Kiln::ID (source_id)))
							    : boost::shared_ptr<MidiSource> ();
		return src ? MidiModel::NoteDiffCommand::from_state (src->model (), node) : nullptr;
	}
	std::string type, id_text;
	if (!node.get_property ("type-name", type)) {
		return nullptr;
	}
	std::string const& kind = node.name ();
	bool const is_memento =
		kind == "MementoCommand" || kind == "MementoUndoCommand" || kind == "MementoRedoCommand";
	/* a MIDI controller line's step: found by its source and parameter */
	if (type == MidiAutomationListBinder::type_name_text) {
		if (!is_memento) {
			return nullptr;
		}
		MidiAutomationListBinder* b = MidiAutomationListBinder::from_state (s, node);
		return b ? memento<AutomationList> (b, node) : nullptr;
	}
	if (!node.get_property ("obj-id", id_text)) {
		return nullptr;
	}
	Kiln::ID const id (id_text);
	if (kind == "StatefulDiffCommand") {
		XMLNode const* changes = node.child ("Changes");
		if (!changes) {
			return nullptr;
		}
		if (names_a_region (type)) {
			auto r = regions.find (id);
			return r == regions.end () ? nullptr : new Kiln::StatefulDiffCommand (r->second, *changes);
		}
		if (names_a_playlist (type)) {
			boost::shared_ptr<Playlist> pl = s.playlists ().by_id (id);
			return pl ? new Kiln::StatefulDiffCommand (pl, *changes) : nullptr;
		}
		return nullptr;
	}
	if (!is_memento) {
		return nullptr;
	}
	/* one of each per session, whatever id the loaded one has */
	if (type == "SORREL::Locations") {
		return memento (*s.locations (), node);
	}
	if (type == "SORREL::Location") {
		Location* l = s.locations ()->get_location_by_id (id);
		return l ? memento (*l, node) : nullptr;
	}
	if (type == "SORREL::TempoMap") {
		return memento (s.tempo_map (), node);
	}
	if (names_a_playlist (type)) {
		boost::shared_ptr<Playlist> pl = s.playlists ().by_id (id);
		return pl ? memento (*pl, node) : nullptr;
	}
	if (names_a_region (type)) {
		auto r = regions.find (id);
		return r == regions.end () ? nullptr : memento (*r->second, node);
	}
	if (Kiln::StatefulDestructible* o = s.undo ().memento_command_object (id)) {
		return memento (*o, node);
	}
	/* a region's fade or gain line, which no view has shown yet */
	if (type == "SORREL::AutomationList") {
		for (auto const& r : regions) {
			boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (r.second);
			if (!ar) {
				continue;
			}
			for (boost::shared_ptr<AutomationList> const& l :
			     { ar->fade_in (), ar->fade_out (), ar->envelope () }) {
				if (l->id () == id) {
					return memento (*l, node);
				}
			}
		}
	}
	/* an object that each run of the program makes anew (the editor's
	 * selection) has another id than the one saved: the one of its kind */
	auto single = singles.find (type);
	if (single != singles.end ()) {
		return memento (*single->second, node);
	}
	return nullptr;
}

void
SessionUndo::register_with_memento_command_factory (Kiln::ID id, Kiln::StatefulDestructible* object)
{
	_memento_objects[id] = object;
	object->Destroyed.connect_same_thread (_memento_object_connections[id],
					       [this, id] () { _memento_objects.erase (id); });
}

Kiln::StatefulDestructible*
SessionUndo::memento_command_object (Kiln::ID const& id) const
{
	auto i = _memento_objects.find (id);
	return i == _memento_objects.end () ? nullptr : i->second;
}

int
SessionUndo::restore_history (std::string const& snapshot)
{
	std::string const name = snapshot.empty () ? _session.snapshot_name () : snapshot;
	std::string const path = Glib::build_filename (_session.path (), name + history_suffix);
	if (!Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		return 0;
	}
	XMLTree tree;
	if (!tree.read (path) || !tree.root () || tree.root ()->name () != "UndoHistory") {
		Kiln::warning << string_compose ("Could not understand session history file \"%1\"", path) << endmsg;
		return -1;
	}
	_history->clear ();
	std::map<Kiln::ID, boost::shared_ptr<Region>> const regions = RegionFactory::region_map (_session);
	std::map<std::string, Kiln::StatefulDestructible*> singles;
	std::set<std::string> several;
	for (auto const& o : _memento_objects) {
		std::string const kind = Kiln::demangled_name (*o.second);
		if (several.count (kind) || !singles.emplace (kind, o.second).second) {
			singles.erase (kind);
			several.insert (kind);
		}
	}
	size_t left_out = 0;
	for (XMLNode const* t : tree.root ()->children ("UndoTransaction")) {
		UndoTransaction* ut = new UndoTransaction;
		std::string tname;
		if (t->get_property ("name", tname)) {
			ut->set_name (tname);
		}
		int64_t sec = 0, usec = 0;
		t->get_property ("tv-sec", sec);
		t->get_property ("tv-usec", usec);
		struct timeval tv = { (time_t) sec, (suseconds_t) usec };
		ut->set_timestamp (tv);
		bool whole = true;
		for (XMLNode const* c : t->children ()) {
			Command* cmd = command_from_state (_session, *c, regions, singles);
			if (!cmd) {
				/* half a step would undo only part of an edit */
				whole = false;
				break;
			}
			ut->add_command (cmd);
		}
		if (whole && !ut->empty ()) {
			_history->add (ut);
		} else {
			delete ut;
			++left_out;
		}
	}
	if (left_out) {
		Kiln::warning << string_compose ("%1 undo steps of \"%2\" could not be restored and were left out",
						 left_out, name)
			      << endmsg;
	}
	return 0;
}

void
SessionUndo::save_history (std::string const& snapshot)
{
	const std::string path = Glib::build_filename (_session.path (), snapshot + history_suffix);
	if (!Config->get_save_history ()) {
		return;
	}
	std::string refused;
	if (!Kiln::may_replace_file (path, refused)) {
		Kiln::warning << "The undo history was not saved: " << refused << endmsg;
		return;
	}
	/* a depth of 0 saves an empty history, not every step */
	XMLTree tree;
	tree.set_root (&_history->get_state (std::max (0, Config->get_save_history_depth ())));
	/* a failed write leaves the last history */
	if (!tree.write (path)) {
		Kiln::warning << "The undo history of \"" << snapshot << "\" could not be saved to \"" << path << "\""
			      << endmsg;
	}
}

} // namespace SORREL

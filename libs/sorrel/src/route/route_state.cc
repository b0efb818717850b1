/* Route: its state and the track and bus templates made from it. */
#include "sorrel/route.h"

#include <algorithm>
#include <unistd.h>

#include <kiln/error.h>
#include <kiln/file_utils.h>
#include <kiln/xml++.h>

#include "sorrel/foldback_send.h"
#include "sorrel/monitor_processor.h"
#include "sorrel/panner_shell.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route_context.h"
#include "sorrel/route_group.h"
#include "sorrel/sorrel.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

namespace SORREL {

// The node is allocated here and handed over by reference, so the caller has to take care of it.
// Processors are written in list order, and set_state depends on that order to put the user's
// processors back in place.
XMLNode&
Route::get_state ()
{
	XMLNode* node = new XMLNode ("Route");
	node->set_property ("id", id ());
	node->set_property ("name", name ());
	node->set_property ("default-type", std::string ("audio"));
	node->set_property ("channels", _n_channels);
	node->set_property ("mix-bus", _mix_bus_number);
	node->set_property ("strict-io", _strict_io);
	node->set_property ("active", _active.load ());
	node->set_property ("denormal-protection", _denormal_protection.load ());
	if (!_comment.empty ()) {
		node->add_child ("Comment")->add_content (_comment);
	}
	if (_route_group) {
		node->set_property ("route-group", _route_group->name ());
	}
	const std::string vcas = masters_state ();
	if (!vcas.empty ()) {
		node->set_property ("vca-masters", vcas);
	}
	node->add_child_nocopy (_presentation_info.get_state ());
	// The wrapping element lets set_state find this port by name, apart from the route's IO nodes.
	if (_midi_input) {
		node->add_child ("MidiInput")->add_child_nocopy (_midi_input->get_state ());
	}
	if (_input) {
		node->add_child_nocopy (_input->get_state ());
		node->add_child_nocopy (_output->get_state ());
	}
	for (auto const& c : own_controls ()) {
		node->add_child_nocopy (c->get_state ());
	}
	if (_panner_shell) {
		node->add_child_nocopy (_panner_shell->get_state ());
	}
	for (auto const& f : foldback_sends ()) {
		node->add_child_nocopy (f->get_state ());
	}
	add_meter_state (*node);
	// Held until the return, so the list cannot change while its processors are being written.
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		/* the sends' levels are saved as the route's own controls */
		if (p != _mix_bus_sends) {
			node->add_child_nocopy (p->get_state ());
		}
	}
	return *node;
}

// A node of another name is refused with -1 before anything is changed. After that the result is 0
// even if parts could not be restored; those are reported as repairs or warnings. The strip's own
// state comes first and the user's processors are added last, followed by one configure_processors
// call.
int
Route::set_state (XMLNode const& node, int version)
{
	if (node.name () != "Route") {
		return -1;
	}
	Kiln::ID id;
	if (node.get_property ("id", id)) {
		_id = id;
	}
	std::string n;
	// A missing or empty name keeps the present one. A new name is passed on to the input and
	// output as well.
	if (node.get_property ("name", n) && !n.empty ()) {
		_name = n;
		if (_input) {
			_input->set_name (n);
			_output->set_name (n);
		}
	}
	if (XMLNode* pi = node.child ("PresentationInfo")) {
		_presentation_info.set_state (*pi, version);
	}
	// The default matters because get_property leaves it alone when the property is missing: such
	// a route becomes active.
	bool active = true;
	node.get_property ("active", active);
	_active.store (active);
	bool denormals = false;
	node.get_property ("denormal-protection", denormals);
	_denormal_protection.store (denormals);
	XMLNode const* comment = node.child ("Comment");
	_comment = comment ? comment->child_content () : std::string ();
	for (XMLNode* io : node.children ("IO")) {
		std::string dir;
		io->get_property ("direction", dir);
		if (_input && dir == "Input") {
			_input->set_state (*io, version);
		} else if (_output && dir == "Output") {
			_output->set_state (*io, version);
		}
	}
	bool strict = false;
	node.get_property ("strict-io", strict);
	set_strict_io (strict);
	set_meter_state (node);
	if (XMLNode* mi = node.child ("MidiInput")) {
		/* a MIDI port added to the input of a route that takes none of its own */
		if (!_midi_input && _input) {
			add_midi_input ();
		}
		if (_midi_input && !mi->children ().empty ()) {
			_midi_input->set_state (*mi->children ().front (), version);
		}
	}
	std::string vcas;
	if (node.get_property ("vca-masters", vcas)) {
		set_masters_state (vcas, _session.vca_manager ());
	}
	std::string group;
	if (node.get_property ("route-group", group)) {
		if (RouteGroup* g = _session.route_group_by_name (group)) {
			g->add (boost::dynamic_pointer_cast<Route> (shared_from_this ()));
		}
	}
	// Saved controls are matched to the route's own by name, so their order in the state does not
	// matter. One that matches nothing is noted and skipped.
	std::vector<boost::shared_ptr<AutomationControl>> own = own_controls ();
	for (XMLNode* child : node.children ("Controllable")) {
		std::string cn;
		child->get_property ("name", cn);
		bool known = false;
		for (auto& c : own) {
			if (c->name () == cn) {
				if (c->restore_state (*child, version)) {
					_session.note_repair ("control values outside their range were clamped");
				}
				known = true;
			}
		}
		if (!known) {
			_session.note_repair ("settings of controls this version does not have were dropped");
		}
	}
	{
		// The new list is complete before it replaces the old one, so the lock is held only for
		// the exchange. Connections to the former sends are dropped before the new ones are
		// watched. The tap flag is stored under the same lock and is true only if there is at
		// least one send.
		std::vector<boost::shared_ptr<FoldbackSend>> fb;
		for (XMLNode* child : node.children ("FoldbackSend")) {
			if (boost::shared_ptr<FoldbackSend> f = FoldbackSend::from_state (*child, version)) {
				fb.push_back (f);
			} else {
				_session.note_repair ("a foldback send without its bus was dropped");
			}
		}
		_foldback_connections.drop_connections ();
		for (auto const& f : fb) {
			watch_foldback_send (*f);
		}
		std::lock_guard<std::mutex> lm (_foldback_lock);
		_foldback_sends = fb;
		_foldback_tap.store (!fb.empty ());
	}
	if (XMLNode* ps = node.child ("PannerShell")) {
		if (_panner_shell) {
			_panner_shell->set_state (*ps, version);
		}
	}
	// A copy taken before any saved processor is added, so the matching below sees just what the
	// route already had.
	ProcessorList procs = processors ();
	/* each of the user's processors goes back before the strip processor
	 * that followed it when saved (a pre-fader send stays pre-fader) */
	std::vector<std::pair<boost::shared_ptr<Processor>, boost::shared_ptr<Processor>>> added;
	// Index of the first entry in added that has no follower yet. With A, strip1, B, C, strip2, D
	// saved in that order, strip1 claims A and moves this to 1, strip2 claims B and C and moves it
	// to 3, and D is left without a follower.
	size_t waiting = 0;
	for (XMLNode* child : node.children ("Processor")) {
		std::string label, type;
		child->get_property ("label", label);
		// Labelled LV2 plug-ins are taken out first, so they are never compared with the channel
		// strip's labels below.
		if (!label.empty () && child->get_property ("type", type) && type == "lv2") {
			added.push_back (
				std::make_pair (plugin_from_state (*child, version), boost::shared_ptr<Processor> ()));
			continue;
		}
		// The monitor processor belongs to the route, so its state is restored in place. It does
		// not count as a follower for the entries that are waiting.
		if (_monitor_processor && child->get_property ("type", type) &&
		    type == MonitorProcessor::state_type ()) {
			_monitor_processor->set_state (*child, version);
			continue;
		}
		bool known = false;
		for (auto& p : procs) {
			boost::shared_ptr<PluginInsert> ins = boost::dynamic_pointer_cast<PluginInsert> (p);
			// A strip insert is recognised by its plug-in's label and keeps its object; only its
			// settings are replaced.
			if (ins && ins->is_channelstrip () && ins->plugin ()->label () == label) {
				ins->set_state (*child, version);
				known = true;
				for (; waiting < added.size (); ++waiting) {
					added[waiting].second = p;
				}
			}
		}
		if (!known) {
			/* a send or insert of the user's, a plug-in, or a stand-in
			 * keeping its settings */
			boost::shared_ptr<Processor> io = io_processor_from_state (*child, version);
			added.push_back (std::make_pair (
				io ? io : _session.processor_from_state (*child, (uint32_t) _bufs.size (), version),
				boost::shared_ptr<Processor> ()));
		}
	}
	// The place is looked up again for each entry because every insertion shifts those behind it.
	// Starting from strip1, strip2: A goes to 0, then strip2 is at 2 and B goes there, then strip2
	// is at 3 and C goes there. That gives A, strip1, B, C, strip2, with the saved order kept. An
	// entry without a follower is added with -1.
	for (auto const& a : added) {
		int at = -1;
		if (a.second) {
			ProcessorList const now = processors ();
			auto i = std::find (now.begin (), now.end (), a.second);
			at = i == now.end () ? -1 : (int) std::distance (now.begin (), i);
		}
		add_processor (a.first, at);
	}
	/* the strip's inserts may have outputs of their own from the state */
	configure_processors ();
	return 0;
}

// Gives the real LV2 insert if it can be made. If loading is switched off, or making the insert
// throws, the session makes the processor from the same node, so a missing plug-in does not stop
// the route from loading.
boost::shared_ptr<Processor>
Route::plugin_from_state (XMLNode const& child, int version)
{
	if (!PluginInsert::disable_all_loaded) {
		try {
			return lv2_insert_from_state (child, version);
		} catch (std::exception const& e) {
			// The warning names the plug-in by its saved name, or by its label if the name is
			// empty.
			std::string n, uri;
			child.get_property ("name", n);
			child.get_property ("label", uri);
			/* the route loads without it; the user is told what is missing */
			Kiln::warning << "\"" << name () << "\": the plug-in \"" << (n.empty () ? uri : n)
				      << "\" cannot be loaded: " << e.what () << endmsg;
		}
	}
	/* a stand-in keeps its place and settings */
	return _session.processor_from_state (child, (uint32_t) _bufs.size (), version);
}

// Works on a freshly made state, so the removals and the new name do not touch the route itself.
// Returns -1 with an error message if the file may not be replaced or cannot be written.
int
Route::save_as_template (std::string const& path, std::string const& name, std::string const& description)
{
	XMLNode* node = &get_state ();
	/* a template is settings only: where the route lives and what it
	 * plays belong to its session */
	node->remove_nodes_and_delete ("IO");
	node->remove_property ("audio-playlist");
	node->set_property ("name", name);
	node->set_property ("modified-with", std::string (program_version ()));
	if (!description.empty ()) {
		node->add_child ("description")->add_content (description);
	}
	XMLTree tree;
	tree.set_root (node);
	std::string why;
	// Asked before writing, so a refused file is left untouched and the message can give the
	// reason.
	if (!Kiln::may_replace_file (path, why)) {
		Kiln::error << "Cannot write the template: " << why << endmsg;
		return -1;
	}
	if (!tree.write (path)) {
		Kiln::error << "Cannot write the template \"" << path << "\": " << tree.error_message () << endmsg;
		return -1;
	}
	return 0;
}

} // namespace SORREL

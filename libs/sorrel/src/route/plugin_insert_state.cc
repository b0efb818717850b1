/*
 * Saves a plug-in insert as XML and restores it: plug-in identity, instance count, outputs, side
 * chain, pin maps, control values and file paths. get_state writes everything, and config_state
 * copies from its result just the layout part. set_state hands that same part to set_config_state
 * before it restores controls and paths, which need the instances in place. Within
 * set_config_state the order matters too: counts come first, then the side chain, then the maps,
 * because a map's entries are checked against the channels the earlier steps set up.
 */
#include "sorrel/plugin_insert.h"

#include <algorithm>
#include <sstream>

#include <kiln/tsan_lock.h>
#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/path_properties.h"
#include "sorrel/route.h"
#include "sorrel/route_context.h"

namespace SORREL {

// Returns a newly allocated node that the caller must delete, as config_state does.
XMLNode&
PluginInsert::get_state ()
{
	XMLNode& node = Processor::get_state ();
	node.set_property ("type", _plugins.front ()->type_name ());
	boost::shared_ptr<Plugin> p = _plugins.front ();
	node.set_property ("label", p->label ());
	node.set_property ("unique-id", p->unique_id ());
	node.set_property ("count", (uint32_t) _plugins.size ());
	// Zero is not written; set_config_state reads a missing "outputs" or "preset-out" as 0.
	if (_n_out > 0) {
		node.set_property ("outputs", _n_out);
	}
	if (_preset_out > 0) {
		node.set_property ("preset-out", _preset_out);
	}
	if (user_latency_in_force ()) {
		node.set_property ("user-latency", (int64_t) user_latency ());
	}
	if (_sc_on.load ()) {
		/* each port's source by the route's id, and the channel it takes */
		XMLNode* sc = node.add_child ("Sidechain");
		// Held to the end of this block, as sc_source and the port lists need it.
		std::lock_guard<std::mutex> lm (_sidechain_lock);
		for (auto const* v : { &_sc_audio, &_sc_midi }) {
			for (ScPort const& p : *v) {
				XMLNode* port = sc->add_child ("Port");
				port->set_property ("type", v == &_sc_midi ? "midi" : "audio");
				const boost::shared_ptr<Route> r = sc_source (p);
				// A source not yet found in the session is written back by its saved id, so saving
				// early does not lose it.
				if (r || !p.source_id.empty ()) {
					port->set_property ("source", r ? r->id ().to_s () : p.source_id);
					if (v == &_sc_audio) {
						port->set_property ("channel", p.channel == all_channels
										       ? std::string ("all")
										       : std::to_string (p.channel));
					}
				}
			}
		}
		if (_sc_io) {
			/* its ports' connections, by the other ends' names */
			sc->add_child_nocopy (_sc_io->get_state ());
		}
	}
	// Maps are written only when set by hand; their absence tells set_config_state to return to
	// the default layout.
	if (_custom) {
		/* "pin:channel ..." per instance, and the thru map's "output:input ..." */
		auto text = [] (ChanMapping const& m, uint32_t n) {
			// With pins 0 and 1 on channels 2 and 3 this gives "0:2 1:3". Unconnected pins are
			// left out.
			std::string t;
			for (uint32_t i = 0; i < n; ++i) {
				bool v;
				const uint32_t c = m.get (DataType::AUDIO, i, &v);
				if (v) {
					t += (t.empty () ? "" : " ") + std::to_string (i) + ":" + std::to_string (c);
				}
			}
			return t;
		};
		/* the MIDI each instance reads ("midi": the route's, "midi-input":
		 * a side-chain port's) and writes on, and what passes the insert */
		const bool midi_in = p->has_midi_input (), midi_out = p->has_midi_output ();
		// Channel 0 is the route's own MIDI and k above 0 is side-chain MIDI port k, counted from
		// 1. A pin on channel 2 is written as "midi" false with "midi-input" 2, an unconnected one
		// as "midi" false alone.
		auto midi = [] (XMLNode& n, ChanMapping const& m) {
			bool v;
			const uint32_t k = m.get (DataType::MIDI, 0, &v);
			n.set_property ("midi", v && k == 0);
			if (v && k > 0) {
				n.set_property ("midi-input", k);
			}
		};
		for (uint32_t i = 0; i < _plugins.size (); ++i) {
			XMLNode* m = node.add_child ("PinMap");
			m->set_property ("instance", i);
			m->set_property ("inputs", text (_in_maps[i], natural_input_streams ().n_audio ()));
			m->set_property ("outputs", text (_out_maps[i], natural_output_streams ().n_audio ()));
			if (midi_in) {
				midi (*m, _in_maps[i]);
			}
			if (midi_out) {
				bool v;
				_out_maps[i].get (DataType::MIDI, 0, &v);
				m->set_property ("midi-output", v);
			}
		}
		XMLNode* thru = node.add_child ("ThruMap");
		thru->set_property ("map", text (_thru, out_width ()));
		if (midi_in || midi_out) {
			midi (*thru, _thru);
		}
	}
	for (uint32_t i = 0; i < _controls.size (); ++i) {
		// A control whose name differs from the plug-in's port is one bound to the route, and
		// set_state applies the same test when reading.
		if (_controls[i] && _controls[i]->name () == p->port_info (i).name) {
			XMLNode& c = _controls[i]->get_state ();
			c.set_property ("parameter", i);
			node.add_child_nocopy (c);
		}
	}
	if (PathProperties const* pp = dynamic_cast<PathProperties const*> (p.get ())) {
		for (PathProperties::Property const& prop : pp->path_properties ()) {
			std::string const path = pp->path_property (prop.key);
			if (!prop.id.empty () && !path.empty ()) {
				// The property's id is what gets saved; set_state uses it to find the key again in
				// each instance.
				XMLNode* c = node.add_child ("PathProperty");
				c->set_property ("id", prop.id);
				c->set_property ("path", path);
			}
		}
	}
	return node;
}

// Entries that cannot be matched are skipped, and the result is 0 regardless.
int
PluginInsert::set_state (XMLNode const& node, int version)
{
	Processor::set_state (node, version);
	int64_t latency;
	// A missing or negative value leaves the current user latency as it is.
	if (node.get_property ("user-latency", latency) && latency >= 0) {
		_user_latency.store ((samplecnt_t) latency);
	}
	// This may change the number of instances, so it has to run before the path loop below, which
	// goes over all of them.
	set_config_state (node, version);
	for (XMLNode* child : node.children ()) {
		if (child->name () != "Controllable") {
			continue;
		}
		uint32_t port;
		if (!child->get_property ("parameter", port)) {
			continue;
		}
		boost::shared_ptr<AutomationControl> c = control (port);
		/* controls bound to the route (gain, pan) are the route's to restore */
		if (c && c->name () == _plugins.front ()->port_info (port).name) {
			// A true result means a saved value had to be clamped, which is noted for the session.
			if (c->restore_state (*child, version)) {
				_session.note_repair ("control values outside their range were clamped");
			}
		}
	}
	/* every instance gets the file; one the plug-in refuses now is said and left out */
	for (XMLNode* child : node.children ()) {
		std::string id, path;
		if (child->name () != "PathProperty" || !child->get_property ("id", id) ||
		    !child->get_property ("path", path)) {
			continue;
		}
		for (boost::shared_ptr<Plugin> const& pl : _plugins) {
			PathProperties* const pp = dynamic_cast<PathProperties*> (pl.get ());
			if (!pp) {
				continue;
			}
			for (PathProperties::Property const& prop : pp->path_properties ()) {
				if (prop.id == id) {
					pp->set_path_property (prop.key, path);
				}
			}
		}
	}
	return 0;
}

// Cuts the layout part out of the full state, so both are written in one format. The caller owns
// the returned node.
XMLNode*
PluginInsert::config_state ()
{
	XMLNode& all = get_state ();
	XMLNode* node = new XMLNode ("PluginConfig");
	for (char const* p : { "count", "outputs", "preset-out" }) {
		std::string v;
		if (all.get_property (p, v)) {
			node->set_property (p, v);
		}
	}
	for (XMLNode const* child : all.children ()) {
		if (child->name () == "Sidechain" || child->name () == "PinMap" || child->name () == "ThruMap") {
			// Deep copies are needed here, as the full state is deleted below.
			node->add_child_copy (*child);
		}
	}
	delete &all;
	return node;
}

// Takes either a full state or a node from config_state, since it reads the same names from both.
void
PluginInsert::set_config_state (XMLNode const& node, int version)
{
	uint32_t count;
	// A missing or zero count keeps the present instances.
	if (node.get_property ("count", count) && count != get_count () && count > 0) {
		set_count (count);
	}
	uint32_t preset = 0;
	node.get_property ("preset-out", preset);
	if (preset != _preset_out) {
		set_preset_out (preset);
	}
	uint32_t outs = 0;
	node.get_property ("outputs", outs);
	if (outs != _n_out) {
		set_outputs (outs);
	}
	XMLNode const* sc = node.child ("Sidechain");
	if (!sc) {
		remove_sidechain ();
	} else {
		// Declared outside the locked block: after the swap these hold the former lists, which are
		// then freed with the locks already released.
		std::vector<ScPort> audio, midi;
		for (XMLNode const* port : sc->children ()) {
			std::string type, ch;
			if (port->name () != "Port" || !port->get_property ("type", type) ||
			    (type != "audio" && type != "midi")) {
				continue;
			}
			ScPort p;
			// Only the id is stored; sc_source looks the route up later, so the source need not
			// exist yet.
			port->get_property ("source", p.source_id);
			if (port->get_property ("channel", ch) && ch != "all") {
				char* end = nullptr;
				const unsigned long c = strtoul (ch.c_str (), &end, 10);
				// "3" gives channel 3, while "3x", an empty text or "2000" give channel 0. A
				// missing attribute or "all" takes the branch below.
				p.channel = end && *end == 0 && !ch.empty () && c < 1024 ? (uint32_t) c : 0;
			} else {
				p.channel = all_channels;
			}
			std::vector<ScPort>& v = type == "midi" ? midi : audio;
			// Ports of a type beyond max_sidechain_ports are dropped.
			if (v.size () < max_sidechain_ports) {
				v.push_back (p);
			}
		}
		if (audio.size () + midi.size () > 0) {
			{
				Kiln::TsanLock pl (_session.engine ().process_lock ());
				std::lock_guard<std::mutex> lm (_sidechain_lock);
				_sc_audio.swap (audio);
				_sc_midi.swap (midi);
				// The slots still describe the former ports, so all are emptied before the new
				// counts are stored.
				for (uint32_t k = 0; k < max_sidechain_ports; ++k) {
					_key_feeds[k].route.store (nullptr);
					_key_feeds[k].port_on.store (false);
					_midi_feeds[k].route.store (nullptr);
				}
				_n_key = (uint32_t) _sc_audio.size ();
				_n_midi_key.store ((uint32_t) _sc_midi.size ());
				_sc_on.store (true);
			}
			XMLNode const* io = sc->child ("IO");
			std::string io_name;
			// This must happen before sidechain_changed, which would otherwise make an IO under a
			// freshly chosen name. An IO that already exists is kept.
			if (io && !_sc_io && io->get_property ("name", io_name) && !io_name.empty ()) {
				/* the name its ports had, which the other ends recorded */
				boost::shared_ptr<IO> made (new IO (io_name, IO::Input));
				made->set_port_feed ([] (AudioPort&, uint32_t) {});
				made->set_may_lose_last_port (true);
				Kiln::TsanLock pl (_session.engine ().process_lock ());
				std::lock_guard<std::mutex> lm (_sidechain_lock);
				_sc_io = made;
			}
			sidechain_changed ();
			// The connections are restored only now, when sidechain_changed has given the IO its
			// ports.
			if (io && _sc_io) {
				_sc_io->set_state (*io, version);
			}
		}
	}
	/* the pairs of a map's text, each within the pins and channels there are */
	auto parse = [] (std::string const& t, uint32_t keys, uint32_t values) {
		ChanMapping m;
		std::istringstream in (t);
		std::string pair;
		while (in >> pair) {
			unsigned a, b;
			char colon;
			std::istringstream p (pair);
			if (p >> a >> colon >> b && colon == ':' && a < keys && b < values) {
				m.set (DataType::AUDIO, a, b);
			}
		}
		return m;
	};
	// Side-chain channels follow the insert's own: with _channels at 2 and one key channel there
	// are 3 inputs, and channel 2 is the side chain's. It is computed here because _n_key was set
	// just above.
	const uint32_t inputs = _channels + std::max<uint32_t> (_n_key, (uint32_t) _keys.size ());
	/* a map saved without its MIDI keeps the route's MIDI flowing; a
	 * side-chain port it names must be there */
	auto with_midi = [this] (ChanMapping m, XMLNode const& n, bool thru) {
		Plugin const& pl = *_plugins.front ();
		if (!pl.has_midi_input () && !(thru && pl.has_midi_output ())) {
			return m;
		}
		bool yn = true;
		uint32_t k = 0;
		if (n.get_property ("midi-input", k) && k > 0) {
			// A side-chain port that is not there leaves the MIDI pin unconnected and does not
			// fall back to the route's MIDI.
			if (k <= n_sidechain_ports ().n_midi ()) {
				m.set (DataType::MIDI, 0, k);
			}
		} else if (n.get_property ("midi", yn), yn) {
			m.set (DataType::MIDI, 0, 0);
		}
		return m;
	};
	// Here a missing property counts as no, the opposite of the input side.
	auto with_midi_out = [this] (ChanMapping m, XMLNode const& n) {
		bool yn = false;
		if (_plugins.front ()->has_midi_output () && n.get_property ("midi-output", yn) && yn) {
			m.set (DataType::MIDI, 0, 0);
		}
		return m;
	};
	/* maps set by hand are saved; without them the layout holds */
	if (_custom && !node.child ("PinMap") && !node.child ("ThruMap")) {
		reset_map ();
	}
	for (XMLNode* child : node.children ()) {
		std::string t;
		uint32_t i;
		// Maps for instances beyond the present count are ignored.
		if (child->name () == "PinMap" && child->get_property ("instance", i) && i < get_count ()) {
			if (child->get_property ("inputs", t)) {
				set_input_map (i, with_midi (parse (t, natural_input_streams ().n_audio (), inputs),
							     *child, false));
			}
			if (child->get_property ("outputs", t)) {
				set_output_map (
					i, with_midi_out (parse (t, natural_output_streams ().n_audio (), out_width ()),
							  *child));
			}
		} else if (child->name () == "ThruMap" && child->get_property ("map", t)) {
			/* an output may copy a side-chain input as well */
			set_thru_map (with_midi (parse (t, out_width (), inputs), *child, true));
		}
	}
}

} // namespace SORREL

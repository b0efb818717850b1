#include "sorrel/lv2_plugin.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <glibmm/miscutils.h>

#include "kiln/error.h"
#include "kiln/search_path.h"
#include "lv2ext/inline_display.h"
#include "lv2ext/midnam.h"
#include "notewire/midnam.h"
#include "sorrel/audioengine.h"
#include "sorrel/midi_buffer.h"
#include "sorrel/run_tree.h"

namespace SORREL {

namespace {

/* One lilv world for every instance: loading all bundles is slow, and
 * lilv is not to be used from two threads at once. */
std::mutex&
world_lock ()
{
	static std::mutex m;
	return m;
}

LilvWorld*
world ()
{
	static LilvWorld* w = [] () {
		LilvWorld* lw = lilv_world_new ();
		LV2Plugin::set_search_path (lw);
		lilv_world_load_all (lw);
		return lw;
	}();
	return w;
}

struct UridMap {
	std::mutex lock;
	std::map<std::string, uint32_t> ids;
	std::vector<std::string> uris { std::string () }; // 0 is no URID
};

UridMap&
urids ()
{
	static UridMap m;
	return m;
}

LV2_URID
map_uri (LV2_URID_Map_Handle, const char* uri)
{
	return LV2Plugin::urid (uri);
}

const char*
unmap_urid (LV2_URID_Unmap_Handle, LV2_URID id)
{
	UridMap& m = urids ();
	std::lock_guard<std::mutex> lm (m.lock);
	return id < m.uris.size () ? m.uris[id].c_str () : nullptr;
}

/* a node made for a lookup and freed with it */
struct Node {
	explicit Node (const char* uri)
		: n (lilv_new_uri (world (), uri))
	{
	}
	~Node () { lilv_node_free (n); }
	LilvNode* n;
};

const uint32_t atom_capacity = 8192; // bytes per atom port

/* The default of a port whose bounds count in the rate (mult): one
 * within the bounds as written is a fraction of the rate as they are; one
 * beyond them is already in the port's units, as plug-ins made from LADSPA
 * ones give a default of 440 (Hz) beside a maximum of 0.4. */
float
default_in_units (float def, float min, float max, float mult)
{
	if (mult == 1.f) {
		return def;
	}
	const bool as_written = (std::isnan (min) || def >= min) && (std::isnan (max) || def <= max);
	return as_written ? def * mult : def;
}

/* the name of the group the port belongs to (its label, else its name or
 * symbol, else its URI); empty for a port of no group */
std::string
port_group_name (const LilvPlugin* p, const LilvPort* port)
{
	Node group (LV2_PORT_GROUPS__group);
	LilvNodes* g = lilv_port_get_value (p, port, group.n);
	if (!g) {
		return std::string ();
	}
	std::string name;
	if (const LilvNode* grp = lilv_nodes_size (g) > 0 ? lilv_nodes_get_first (g) : nullptr) {
		for (const char* pred : { LILV_NS_RDFS "label", LV2_CORE__name, LV2_CORE__symbol }) {
			Node what (pred);
			if (LilvNode* n = lilv_world_get (world (), grp, what.n, nullptr)) {
				name = lilv_node_as_string (n);
				lilv_node_free (n);
			}
			if (!name.empty ()) {
				break;
			}
		}
		if (name.empty ()) {
			name = lilv_node_as_string (grp);
		}
	}
	lilv_nodes_free (g);
	return name;
}

/* a message between the plug-in and its editor in the rings: this, then
 * the atom of size bytes; each record goes in with one write, so the
 * reader that finds a header finds its atom too */
struct UIRecord {
	uint32_t port;
	uint32_t size;
};
/* the rings hold several blocks' worth of full atom ports */
const uint32_t to_plugin_ring_size = 1u << 16;
const uint32_t to_ui_ring_size = 1u << 17;
/* the largest atom that fits an empty sequence as one event */
const uint32_t largest_ui_atom = atom_capacity - sizeof (LV2_Atom_Sequence) - sizeof (int64_t);
/* the longest path the run passes on; the room is kept so that the audio
 * thread never allocates */
const size_t path_capacity = 4096;

bool
supported_feature (std::string const& uri)
{
	return uri == LV2_URID__map || uri == LV2_URID__unmap || uri == LV2_OPTIONS__options ||
	       uri == LV2_BUF_SIZE__boundedBlockLength || uri == LV2_CORE__isLive ||
	       uri == "http://lv2plug.in/ns/lv2core#hardRTCapable" || uri == LV2_CORE__inPlaceBroken ||
	       uri == MZ_LV2_INLINEDISPLAY__queue_draw || uri == MZ_LV2_MIDNAM__update;
}

/* the instances telling their programs, for emit_pending; one goes out
 * of the set before it dies, so an emission never reaches a dead one.
 * Never destroyed: the engine's notifier thread walks the set until the
 * engine stops, which a program ending with its engine running (an exit
 * from anywhere) does after the statics went */
std::mutex&
telling_lock ()
{
	static std::mutex* m = new std::mutex;
	return *m;
}

/* the engine's notifier */
void
tell_programs (EngineClient*)
{
	LV2Plugin::emit_pending ();
}

std::set<LV2Plugin*>&
telling ()
{
	static std::set<LV2Plugin*>* s = new std::set<LV2Plugin*>;
	return *s;
}

} // namespace

uint32_t LV2Plugin::_ui_background_color = 0x000000ff;
uint32_t LV2Plugin::_ui_foreground_color = 0xffffffff;
float LV2Plugin::_ui_scale_factor = 1.0f;

struct LV2Plugin::Impl {
	const LilvPlugin* plugin = nullptr;
	LilvInstance* instance = nullptr;
	LV2_URID_Map map { nullptr, map_uri };
	LV2_URID_Unmap unmap { nullptr, unmap_urid };
	int32_t min_block = 0;
	int32_t max_block = (int32_t) max_block_size;
	float rate = 0.f;
	std::vector<LV2_Options_Option> options;
	LV2_Feature map_f { LV2_URID__map, &map };
	LV2_Feature unmap_f { LV2_URID__unmap, &unmap };
	LV2_Feature options_f { LV2_OPTIONS__options, nullptr };
	LV2_Feature bounded_f { LV2_BUF_SIZE__boundedBlockLength, nullptr };
	MZ_LV2_Inline_Display queue_draw { nullptr, queue_draw_cb };
	LV2_Feature queue_draw_f { MZ_LV2_INLINEDISPLAY__queue_draw, &queue_draw };
	MZ_LV2_Midnam midnam_update { nullptr, midnam_update_cb };
	LV2_Feature midnam_update_f { MZ_LV2_MIDNAM__update, &midnam_update };
	const LV2_Feature* features[7] = { &map_f,        &unmap_f,         &options_f, &bounded_f,
					   &queue_draw_f, &midnam_update_f, nullptr };
	const MZ_LV2_Inline_Display_Interface* display = nullptr;
	const MZ_LV2_Midnam_Interface* midnam = nullptr;

	/* one per file setting, as _path_props; the audio thread only tries
	 * the lock, so a busy GUI makes it wait for the next run */
	struct PathSlot {
		std::mutex lock;
		std::string pending; // GUI to run, while send is set
		bool send = false;
		std::string reported; // run to GUI, while changed is set
		bool changed = false;
		std::string current; // GUI thread's
	};
	std::deque<PathSlot> paths;
	LV2_Atom_Forge forge;
	LV2_URID patch_set, patch_property, patch_value, atom_path, atom_urid, atom_object, atom_blank;

	/* may come from the plug-in's run: only a flag is raised */
	static void queue_draw_cb (void* handle) { static_cast<Plugin*> (handle)->queue_inline_display (); }
	/* never from the run, as the extension says: the signal may be emitted */
	static void midnam_update_cb (void* handle)
	{
		static_cast<MidnamProvider*> (handle)->UpdatedMidnam (); /* EMIT SIGNAL */
	}

	/* a string of the plug-in's, handed back to it */
	std::string take_text (char* t) const
	{
		std::string r = t ? t : "";
		if (t) {
			midnam->free (t);
		}
		return r;
	}
};

uint32_t
LV2Plugin::urid (std::string const& uri)
{
	UridMap& m = urids ();
	std::lock_guard<std::mutex> lm (m.lock);
	auto i = m.ids.find (uri);
	if (i != m.ids.end ()) {
		return i->second;
	}
	const uint32_t id = (uint32_t) m.uris.size ();
	m.uris.push_back (uri);
	m.ids[uri] = id;
	return id;
}

std::string
LV2Plugin::unurid (uint32_t id)
{
	const char* u = unmap_urid (nullptr, id);
	return u ? u : std::string ();
}

std::string
LV2Plugin::search_path ()
{
	char const* env = getenv ("LV2_PATH");
	std::string p =
		env && *env ? std::string (env) : Glib::get_home_dir () + "/.lv2:/usr/local/lib/lv2:/usr/lib/lv2";
	/* the program's own bundles, wherever the user's path points */
	const std::string tree = run_tree_folder ();
	for (RunTreeFolder const* f = run_tree_folders; !tree.empty () && f->variable; ++f) {
		if (strcmp (f->variable, "LV2_PATH") == 0 && !Kiln::Searchpath (p).contains (tree + f->subfolder)) {
			p += ":" + tree + f->subfolder;
		}
	}
	return p;
}

void
LV2Plugin::set_search_path (LilvWorld* world)
{
	LilvNode* path = lilv_new_string (world, search_path ().c_str ());
	lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
	lilv_node_free (path);
}

LV2Plugin::LV2Plugin (std::string const& uri, double sample_rate)
	: _impl (new Impl)
	, _uri (uri)
	, _rate (sample_rate)
	, _sequence_urid (urid (LV2_ATOM__Sequence))
	, _chunk_urid (urid (LV2_ATOM__Chunk))
	, _midi_event_urid (urid (LV2_MIDI__MidiEvent))
	, _event_transfer_urid (urid (LV2_ATOM__eventTransfer))
	, _ui_in_record (sizeof (UIRecord) + atom_capacity)
	, _ui_out_record (sizeof (UIRecord) + atom_capacity)
{
	std::unique_ptr<Impl> impl (_impl);
	std::lock_guard<std::mutex> lm (world_lock ());
	Node un (uri.c_str ());
	const LilvPlugin* p = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world ()), un.n);
	if (!p) {
		throw Failed ("the LV2 plug-in \"" + uri + "\" is not installed (LV2_PATH)");
	}
	_impl->plugin = p;
	if (LilvNode* n = lilv_plugin_get_name (p)) {
		_name = lilv_node_as_string (n);
		lilv_node_free (n);
	}
	if (LilvNode* n = lilv_plugin_get_author_name (p)) {
		_maker = lilv_node_as_string (n);
		lilv_node_free (n);
	}
	{
		Node comment ("http://www.w3.org/2000/01/rdf-schema#comment");
		if (LilvNodes* docs = lilv_plugin_get_value (p, comment.n)) {
			if (lilv_nodes_size (docs) > 0) {
				_docs = lilv_node_as_string (lilv_nodes_get_first (docs));
			}
			lilv_nodes_free (docs);
		}
	}
	{
		Node broken (LV2_CORE__inPlaceBroken);
		_inplace_broken = lilv_plugin_has_feature (p, broken.n);
	}
	if (LilvPluginClass const* cls = lilv_plugin_get_class (p)) {
		LilvNode const* u = lilv_plugin_class_get_uri (cls);
		_declares_instrument = u && std::string (lilv_node_as_uri (u)) == LV2_CORE__InstrumentPlugin;
	}
	{
		Node in_editor (MZ_LV2_INLINEDISPLAY__in_gui);
		_display_in_editor = lilv_plugin_has_feature (p, in_editor.n);
	}
	if (LilvNodes* req = lilv_plugin_get_required_features (p)) {
		std::string missing;
		LILV_FOREACH (nodes, i, req)
		{
			const std::string f = lilv_node_as_uri (lilv_nodes_get (req, i));
			if (!supported_feature (f)) {
				missing = f;
			}
		}
		lilv_nodes_free (req);
		if (!missing.empty ()) {
			throw Failed ("the LV2 plug-in \"" + _name + "\" needs a host feature this program lacks (" +
				      missing + ")");
		}
	}

	Node audio (LV2_CORE__AudioPort), control (LV2_CORE__ControlPort), input (LV2_CORE__InputPort),
		atom (LV2_ATOM__AtomPort), midi (LV2_MIDI__MidiEvent), toggled (LV2_CORE__toggled),
		integer (LV2_CORE__integer), srate (LV2_CORE__sampleRate), logarithmic (LV2_PORT_PROPS__logarithmic),
		sidechain (LV2_CORE_PREFIX "isSideChain"), enumeration (LV2_CORE__enumeration),
		comment ("http://www.w3.org/2000/01/rdf-schema#comment"), reports_latency (LV2_CORE__reportsLatency),
		latency_designation (LV2_CORE__latency), port_designation (LV2_CORE__designation),
		unit_of (LV2_UNITS__unit), hz (LV2_UNITS__hz), midi_note (LV2_UNITS__midiNote);
	/* the port property of LV2's core, or the designation its later
	 * versions give the same port */
	auto marks_latency = [&] (const LilvPlugin* plugin, const LilvPort* port) {
		if (lilv_port_has_property (plugin, port, reports_latency.n)) {
			return true;
		}
		bool designated = false;
		if (LilvNodes* d = lilv_port_get_value (plugin, port, port_designation.n)) {
			designated = lilv_nodes_contains (d, latency_designation.n);
			lilv_nodes_free (d);
		}
		return designated;
	};
	const uint32_t n = lilv_plugin_get_num_ports (p);
	std::vector<float> mins (n), maxs (n), defs (n);
	lilv_plugin_get_port_ranges_float (p, mins.data (), maxs.data (), defs.data ());
	_ports.resize (n);
	_scale_points.resize (n);
	_port_docs.resize (n);
	_controls.assign (n, 0.f);
	_atom_of_port.assign (n, -1);
	for (uint32_t i = 0; i < n; ++i) {
		const LilvPort* port = lilv_plugin_get_port_by_index (p, i);
		PortInfo& pi = _ports[i];
		if (LilvNode* pn = lilv_port_get_name (p, port)) {
			pi.name = lilv_node_as_string (pn);
			lilv_node_free (pn);
		}
		pi.is_input = lilv_port_is_a (p, port, input.n);
		if (LilvNodes* docs = lilv_port_get_value (p, port, comment.n)) {
			if (lilv_nodes_size (docs) > 0) {
				_port_docs[i] = lilv_node_as_string (lilv_nodes_get_first (docs));
			}
			lilv_nodes_free (docs);
		}
		if (lilv_port_is_a (p, port, audio.n)) {
			pi.is_audio = true;
			pi.sidechain = pi.is_input && lilv_port_has_property (p, port, sidechain.n);
			pi.group = port_group_name (p, port);
		} else if (lilv_port_is_a (p, port, control.n)) {
			pi.toggled = lilv_port_has_property (p, port, toggled.n);
			pi.integer = lilv_port_has_property (p, port, integer.n);
			pi.enumeration = lilv_port_has_property (p, port, enumeration.n);
			pi.sample_rate = lilv_port_has_property (p, port, srate.n);
			pi.logarithmic = lilv_port_has_property (p, port, logarithmic.n);
			pi.bounded_below = !std::isnan (mins[i]);
			pi.bounded_above = !std::isnan (maxs[i]);
			/* the bounds of such a port are fractions of the rate */
			const float mult = pi.sample_rate ? (float) _rate : 1.f;
			pi.lower = pi.bounded_below ? mins[i] * mult : 0.f;
			pi.upper = pi.bounded_above ? maxs[i] * mult : std::max (1.f, pi.lower + 1.f);
			pi.normal =
				std::isnan (defs[i]) ? pi.lower : default_in_units (defs[i], mins[i], maxs[i], mult);
			/* the editors offer notes for pitches and frequencies */
			if (LilvNodes* u = lilv_port_get_value (p, port, unit_of.n)) {
				pi.unit = lilv_nodes_contains (u, hz.n)          ? ParameterDescriptor::HZ
					  : lilv_nodes_contains (u, midi_note.n) ? ParameterDescriptor::MIDI_NOTE
										 : ParameterDescriptor::NONE;
				lilv_nodes_free (u);
			}
			if (LilvScalePoints* sps = lilv_port_get_scale_points (p, port)) {
				LILV_FOREACH (scale_points, s, sps)
				{
					const LilvScalePoint* sp = lilv_scale_points_get (sps, s);
					_scale_points[i].emplace_back (
						lilv_node_as_float (lilv_scale_point_get_value (sp)),
						lilv_node_as_string (lilv_scale_point_get_label (sp)));
				}
				lilv_scale_points_free (sps);
				std::sort (_scale_points[i].begin (), _scale_points[i].end ());
			}
			_controls[i] = pi.normal;
			if (!pi.is_input && _latency_port < 0 && marks_latency (p, port)) {
				_latency_port = (int) i;
			}
		} else if (lilv_port_is_a (p, port, atom.n)) {
			pi.is_event = true;
			_atom_of_port[i] = (int) _atom_bufs.size ();
			_atom_bufs.emplace_back (atom_capacity / sizeof (uint64_t), 0);
			if (pi.is_input && _midi_port < 0 && lilv_port_supports_event (p, port, midi.n)) {
				_midi_port = (int) i;
			} else if (!pi.is_input && _midi_out_port < 0 && lilv_port_supports_event (p, port, midi.n)) {
				_midi_out_port = (int) i;
			}
		} else {
			throw Failed ("the LV2 plug-in \"" + _name + "\" has ports of a kind this program cannot feed");
		}
	}

	{
		/* the control input and notify output by their designation, else
		 * the first atom input taking messages and the first atom output */
		Node designation (LV2_CORE__designation), control_d (LV2_CORE__control), message (LV2_PATCH__Message);
		for (uint32_t i = 0; i < n; ++i) {
			if (_atom_of_port[i] < 0) {
				continue;
			}
			const LilvPort* port = lilv_plugin_get_port_by_index (p, i);
			bool designated = false;
			if (LilvNodes* d = lilv_port_get_value (p, port, designation.n)) {
				designated = lilv_nodes_contains (d, control_d.n);
				lilv_nodes_free (d);
			}
			int& slot = _ports[i].is_input ? _control_in : _notify_out;
			if (designated ||
			    (slot < 0 && (!_ports[i].is_input || lilv_port_supports_event (p, port, message.n)))) {
				slot = (int) i;
			}
		}
		if (_control_in < 0 && _midi_port >= 0) {
			_control_in = _midi_port;
		}
	}
	if (_control_in >= 0) {
		Node writable (LV2_PATCH__writable), range (LILV_NS_RDFS "range"), path (LV2_ATOM__Path),
			label (LILV_NS_RDFS "label"), comment (LILV_NS_RDFS "comment");
		if (LilvNodes* props = lilv_plugin_get_value (p, writable.n)) {
			LILV_FOREACH (nodes, i, props)
			{
				const LilvNode* prop = lilv_nodes_get (props, i);
				if (!lilv_node_is_uri (prop) || !lilv_world_ask (world (), prop, range.n, path.n)) {
					continue;
				}
				Property pr;
				pr.id = lilv_node_as_uri (prop);
				pr.key = urid (pr.id);
				pr.label = pr.id;
				if (LilvNode* l = lilv_world_get (world (), prop, label.n, nullptr)) {
					pr.label = lilv_node_as_string (l);
					lilv_node_free (l);
				}
				if (LilvNode* c = lilv_world_get (world (), prop, comment.n, nullptr)) {
					pr.doc = lilv_node_as_string (c);
					lilv_node_free (c);
				}
				_path_props.push_back (pr);
			}
			lilv_nodes_free (props);
		}
		std::sort (_path_props.begin (), _path_props.end (),
			   [] (Property const& a, Property const& b) { return a.key < b.key; });
		for (size_t i = 0; i < _path_props.size (); ++i) {
			Impl::PathSlot& ps = _impl->paths.emplace_back ();
			ps.pending.reserve (path_capacity);
			ps.reported.reserve (path_capacity);
		}
	}
	lv2_atom_forge_init (&_impl->forge, &_impl->map);
	_impl->patch_set = urid (LV2_PATCH__Set);
	_impl->patch_property = urid (LV2_PATCH__property);
	_impl->patch_value = urid (LV2_PATCH__value);
	_impl->atom_path = urid (LV2_ATOM__Path);
	_impl->atom_urid = urid (LV2_ATOM__URID);
	_impl->atom_object = urid (LV2_ATOM__Object);
	_impl->atom_blank = urid (LV2_ATOM__Blank);

	_impl->rate = (float) sample_rate;
	const LV2_URID int_type = urid (LV2_ATOM__Int), float_type = urid (LV2_ATOM__Float);
	_impl->options = {
		{ LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), int_type,
		  &_impl->min_block },
		{ LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), int_type,
		  &_impl->max_block },
		{ LV2_OPTIONS_INSTANCE, 0, urid (LV2_PARAMETERS__sampleRate), sizeof (float), float_type,
		  &_impl->rate },
		{ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
	};
	_impl->options_f.data = _impl->options.data ();
	_impl->queue_draw.handle = static_cast<Plugin*> (this);
	_impl->midnam_update.handle = static_cast<MidnamProvider*> (this);
	_impl->instance = lilv_plugin_instantiate (p, sample_rate, _impl->features);
	if (!_impl->instance) {
		throw Failed ("the LV2 plug-in \"" + _name + "\" could not be instantiated");
	}
	_impl->display = static_cast<const MZ_LV2_Inline_Display_Interface*> (
		lilv_instance_get_extension_data (_impl->instance, MZ_LV2_INLINEDISPLAY__interface));
	if (_impl->display && !_impl->display->render) {
		_impl->display = nullptr;
	}
	_impl->midnam = static_cast<const MZ_LV2_Midnam_Interface*> (
		lilv_instance_get_extension_data (_impl->instance, MZ_LV2_MIDNAM__interface));
	if (_impl->midnam && (!_impl->midnam->midnam || !_impl->midnam->model || !_impl->midnam->free)) {
		_impl->midnam = nullptr;
	}
	if (_impl->midnam) {
		/* each instance may name other programs (another bank loaded):
		 * its document is registered under a model of its own */
		static std::atomic<uint32_t> instances { 0 };
		std::string model =
			_impl->take_text (_impl->midnam->model (lilv_instance_get_handle (_impl->instance)));
		if (model.empty ()) {
			model = _name;
		}
		_midnam_model = model + " [" + std::to_string (++instances) + "]";
	}
	for (auto& k : _bank_patch) {
		k.store (UINT32_MAX, std::memory_order_relaxed);
	}
	for (uint32_t i = 0; i < n; ++i) {
		if (_atom_of_port[i] >= 0) {
			lilv_instance_connect_port (_impl->instance, i, _atom_bufs[_atom_of_port[i]].data ());
		} else if (!_ports[i].is_audio) {
			lilv_instance_connect_port (_impl->instance, i, &_controls[i]);
		}
	}
	impl.release ();
	if (knows_bank_patch ()) {
		std::lock_guard<std::mutex> lm (telling_lock ());
		telling ().insert (this);
		AudioEngine::set_notices (AudioEngine::PluginNotices, &tell_programs);
	}
}

LV2Plugin::~LV2Plugin ()
{
	{
		std::lock_guard<std::mutex> lm (telling_lock ());
		telling ().erase (this);
	}
	if (_midnam_registered) {
		MIDI::Name::MidiPatchManager::instance ().remove_custom_midnam (_midnam_model);
	}
	deactivate ();
	if (_impl->instance) {
		lilv_instance_free (_impl->instance);
	}
	delete _impl;
	delete _to_plugin.load ();
	delete _to_ui.load ();
}

bool
LV2Plugin::has_message_output () const
{
	for (uint32_t i = 0; i < _ports.size (); ++i) {
		if (_atom_of_port[i] >= 0 && !_ports[i].is_input) {
			return true;
		}
	}
	return false;
}

void
LV2Plugin::enable_ui_emission ()
{
	if (!_to_ui.load (std::memory_order_acquire)) {
		_to_ui.store (new Kiln::RingBuffer<uint8_t> (to_ui_ring_size), std::memory_order_release);
	}
}

bool
LV2Plugin::write_from_ui (uint32_t port, uint32_t protocol, uint32_t size, void const* body)
{
	if (protocol != _event_transfer_urid || port >= _ports.size () || _atom_of_port[port] < 0 ||
	    !_ports[port].is_input || !body || size < sizeof (LV2_Atom)) {
		return false;
	}
	/* the atom's own size says how much the plug-in will read */
	LV2_Atom const* atom = static_cast<LV2_Atom const*> (body);
	if (atom->size > largest_ui_atom - sizeof (LV2_Atom) || sizeof (LV2_Atom) + atom->size > size) {
		return false;
	}
	const uint32_t total = (uint32_t) sizeof (LV2_Atom) + atom->size;
	Kiln::RingBuffer<uint8_t>* ring = _to_plugin.load (std::memory_order_acquire);
	if (!ring) {
		ring = new Kiln::RingBuffer<uint8_t> (to_plugin_ring_size);
		_to_plugin.store (ring, std::memory_order_release);
	}
	if (ring->write_space () < sizeof (UIRecord) + total) {
		return false;
	}
	std::vector<uint8_t> record (sizeof (UIRecord) + total);
	UIRecord const h { port, total };
	memcpy (record.data (), &h, sizeof (h));
	memcpy (record.data () + sizeof (h), body, total);
	ring->write (record.data (), (uint32_t) record.size ());
	return true;
}

void
LV2Plugin::emit_to_ui (void* controller, UIMessageSink sink)
{
	Kiln::RingBuffer<uint8_t>* ring = _to_ui.load (std::memory_order_acquire);
	if (!ring || !sink) {
		return;
	}
	/* only what is there now: the run may go on adding while the editor reads */
	uint32_t left = ring->read_space ();
	std::vector<uint8_t> atom;
	while (left >= sizeof (UIRecord)) {
		UIRecord h;
		ring->read (reinterpret_cast<uint8_t*> (&h), sizeof (h));
		atom.resize (h.size);
		ring->read (atom.data (), h.size);
		left -= (uint32_t) sizeof (h) + h.size;
		sink (controller, h.port, h.size, _event_transfer_urid, atom.data ());
	}
}

/* audio thread: the editor's messages into the atom inputs, after the
 * sequences were emptied for this block */
void
LV2Plugin::read_ui_messages () noexcept
{
	Kiln::RingBuffer<uint8_t>* ring = _to_plugin.load (std::memory_order_acquire);
	if (!ring) {
		return;
	}
	for (;;) {
		UIRecord h;
		if (!_ui_in_held) {
			if (ring->read_space () < sizeof (UIRecord)) {
				return;
			}
			ring->read (reinterpret_cast<uint8_t*> (&h), sizeof (h));
			memcpy (_ui_in_record.data (), &h, sizeof (h));
			ring->read (_ui_in_record.data () + sizeof (h), h.size);
			_ui_in_held = true;
		}
		memcpy (&h, _ui_in_record.data (), sizeof (h));
		uint8_t* base = reinterpret_cast<uint8_t*> (_atom_bufs[_atom_of_port[h.port]].data ());
		LV2_Atom_Sequence* seq = reinterpret_cast<LV2_Atom_Sequence*> (base);
		const uint32_t need = lv2_atom_pad_size ((uint32_t) sizeof (int64_t) + h.size);
		if (sizeof (LV2_Atom) + seq->atom.size + need > atom_capacity) {
			/* this block's room is taken: it goes first in the next one */
			return;
		}
		LV2_Atom_Event* ev = reinterpret_cast<LV2_Atom_Event*> (base + sizeof (LV2_Atom) + seq->atom.size);
		ev->time.frames = 0;
		memcpy (&ev->body, _ui_in_record.data () + sizeof (h), h.size);
		seq->atom.size += need;
		_ui_in_held = false;
	}
}

/* audio thread: the MIDI events the plug-in wrote on its MIDI output, in
 * time order and within the block (a plug-in's slip is held at its edge) */
void
LV2Plugin::read_midi_output (pframes_t nframes) noexcept
{
	if (_midi_out_port < 0) {
		return;
	}
	_midi_out.clear ();
	uint8_t const* base = reinterpret_cast<uint8_t const*> (_atom_bufs[_atom_of_port[_midi_out_port]].data ());
	LV2_Atom_Sequence const* seq = reinterpret_cast<LV2_Atom_Sequence const*> (base);
	if (seq->atom.type != _sequence_urid || seq->atom.size > atom_capacity - sizeof (LV2_Atom)) {
		return;
	}
	uint8_t const* end = base + sizeof (LV2_Atom) + seq->atom.size;
	pframes_t last = 0;
	LV2_ATOM_SEQUENCE_FOREACH (seq, ev)
	{
		uint8_t const* body = reinterpret_cast<uint8_t const*> (&ev->body);
		if (body + sizeof (LV2_Atom) > end || ev->body.size > (uint32_t) (end - body - sizeof (LV2_Atom))) {
			break;
		}
		if (ev->body.type != _midi_event_urid || ev->body.size == 0) {
			continue;
		}
		const int64_t t = std::max<int64_t> (0, std::min<int64_t> (ev->time.frames, nframes ? nframes - 1 : 0));
		last = std::max (last, (pframes_t) t);
		_midi_out.push_back (last, ev->body.size, body + sizeof (LV2_Atom));
	}
}

/* audio thread: what the plug-in wrote on its atom outputs, for the editor */
void
LV2Plugin::write_ui_messages () noexcept
{
	Kiln::RingBuffer<uint8_t>* ring = _to_ui.load (std::memory_order_acquire);
	if (!ring) {
		return;
	}
	for (uint32_t i = 0; i < _atom_of_port.size (); ++i) {
		if (_atom_of_port[i] < 0 || _ports[i].is_input) {
			continue;
		}
		uint8_t const* base = reinterpret_cast<uint8_t const*> (_atom_bufs[_atom_of_port[i]].data ());
		LV2_Atom_Sequence const* seq = reinterpret_cast<LV2_Atom_Sequence const*> (base);
		/* a plug-in that wrote nothing may leave the room as it was given */
		if (seq->atom.type != _sequence_urid || seq->atom.size > atom_capacity - sizeof (LV2_Atom)) {
			continue;
		}
		uint8_t const* end = base + sizeof (LV2_Atom) + seq->atom.size;
		LV2_ATOM_SEQUENCE_FOREACH (seq, ev)
		{
			uint8_t const* atom = reinterpret_cast<uint8_t const*> (&ev->body);
			if (atom + sizeof (LV2_Atom) > end ||
			    ev->body.size > (uint32_t) (end - atom - sizeof (LV2_Atom))) {
				break;
			}
			const uint32_t total = (uint32_t) sizeof (LV2_Atom) + ev->body.size;
			if (ring->write_space () < sizeof (UIRecord) + total) {
				/* an editor that does not keep up misses messages */
				return;
			}
			UIRecord const h { i, total };
			memcpy (_ui_out_record.data (), &h, sizeof (h));
			memcpy (_ui_out_record.data () + sizeof (h), atom, total);
			ring->write (_ui_out_record.data (), (uint32_t) sizeof (h) + total);
		}
	}
}

bool
LV2Plugin::has_midnam () const
{
	return _impl->midnam != nullptr;
}

bool
LV2Plugin::read_midnam ()
{
	if (!_impl->midnam) {
		return false;
	}
	std::string const text = _impl->take_text (_impl->midnam->midnam (lilv_instance_get_handle (_impl->instance)));
	if (text.empty () || (_midnam_registered && text == _midnam_text) || text == _midnam_refused) {
		return false;
	}
	std::string why;
	/* the library refuses what it cannot read safely and keeps what it knew */
	if (!MIDI::Name::MidiPatchManager::instance ().add_custom_midnam (_midnam_model, text, why)) {
		_midnam_refused = text; // told once
		Kiln::warning << "the LV2 plug-in \"" << _name
			      << "\" names its programs in a document that cannot be read: " << why << endmsg;
		return false;
	}
	_midnam_text = text;
	_midnam_registered = true;
	return true;
}

std::string
LV2Plugin::midnam_program_name (uint8_t channel, uint16_t bank, uint8_t program) const
{
	if (!_midnam_registered) {
		return std::string ();
	}
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	std::shared_ptr<MIDI::Name::MasterDeviceNames> dev = pm.device_names (_midnam_model);
	std::vector<std::string> const modes = pm.custom_device_mode_names_by_model (_midnam_model);
	if (!dev || modes.empty ()) {
		return std::string ();
	}
	return dev->patch_name (modes.front (), channel, bank, program);
}

uint32_t
LV2Plugin::bank_patch (uint8_t channel) const
{
	return channel < 16 ? _bank_patch[channel].load (std::memory_order_acquire) : UINT32_MAX;
}

/* audio thread: as a synth takes them, the bank select waits for the next
 * program change on its channel */
void
LV2Plugin::note_bank_patch (uint8_t const* bytes, uint32_t size) noexcept
{
	uint8_t const c = bytes[0] & 0x0f;
	uint8_t const kind = bytes[0] & 0xf0;
	if (kind == 0xb0 && size >= 3 && (bytes[1] == 0 || bytes[1] == 32)) {
		uint16_t& b = _bank_select[c];
		b = bytes[1] == 0 ? (uint16_t) ((b & 127) | ((bytes[2] & 127) << 7))
				  : (uint16_t) ((b & ~127u) | (bytes[2] & 127));
	} else if (kind == 0xc0 && size >= 2) {
		uint32_t const k = (uint32_t) _bank_select[c] * 128 + (bytes[1] & 127);
		if (_bank_patch[c].exchange (k, std::memory_order_acq_rel) != k) {
			_bank_patch_changed.fetch_or (1u << c, std::memory_order_acq_rel);
			if (AudioEngine* e = AudioEngine::instance ()) {
				e->wake_notifier ();
			}
		}
	}
}

void
LV2Plugin::emit_bank_patch_changes ()
{
	uint32_t const changed = _bank_patch_changed.exchange (0, std::memory_order_acq_rel);
	for (uint8_t c = 0; c < 16; ++c) {
		if (changed & (1u << c)) {
			BankPatchChanged (c); /* EMIT SIGNAL */
		}
	}
}

void
LV2Plugin::emit_pending ()
{
	std::lock_guard<std::mutex> lm (telling_lock ());
	for (LV2Plugin* p : telling ()) {
		p->emit_bank_patch_changes ();
	}
}

bool
LV2Plugin::has_inline_display () const
{
	return _impl->display != nullptr;
}

bool
LV2Plugin::inline_display_in_editor () const
{
	return _display_in_editor && _impl->display != nullptr;
}

Plugin::DisplayImageSurface const*
LV2Plugin::render_inline_display (uint32_t width, uint32_t max_height)
{
	if (!_impl->display) {
		return nullptr;
	}
	MZ_LV2_Inline_Display_Image_Surface* s =
		_impl->display->render (lilv_instance_get_handle (_impl->instance), width, max_height);
	/* a picture the GUI cannot copy safely is no picture */
	if (!s || !s->data || s->width <= 0 || s->height <= 0 || s->stride < s->width * 4) {
		return nullptr;
	}
	_display_surface = DisplayImageSurface { s->data, s->width, s->height, s->stride };
	return &_display_surface;
}

void
LV2Plugin::activate ()
{
	if (!_active) {
		lilv_instance_activate (_impl->instance);
		_active = true;
	}
}

void
LV2Plugin::deactivate ()
{
	if (_active) {
		lilv_instance_deactivate (_impl->instance);
		_active = false;
	}
}

void
LV2Plugin::connect_audio (uint32_t port, Sample* buf) noexcept
{
	lilv_instance_connect_port (_impl->instance, port, buf);
}

void
LV2Plugin::run (pframes_t nframes) noexcept
{
	for (uint32_t i = 0; i < _atom_of_port.size (); ++i) {
		if (_atom_of_port[i] >= 0 && _ports[i].is_input) {
			LV2_Atom_Sequence* seq =
				reinterpret_cast<LV2_Atom_Sequence*> (_atom_bufs[_atom_of_port[i]].data ());
			seq->atom.type = _sequence_urid;
			seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
			seq->body.unit = 0;
			seq->body.pad = 0;
		}
	}
	/* at the block's start, before the host's own events */
	read_ui_messages ();
	for (uint32_t i = 0; i < _atom_of_port.size (); ++i) {
		if (_atom_of_port[i] < 0) {
			continue;
		}
		LV2_Atom_Sequence* seq = reinterpret_cast<LV2_Atom_Sequence*> (_atom_bufs[_atom_of_port[i]].data ());
		if (!_ports[i].is_input) {
			/* an output gets its room as a chunk to write over */
			seq->atom.type = _chunk_urid;
			seq->atom.size = atom_capacity - sizeof (LV2_Atom);
			continue;
		}
		if ((int) i == _control_in) {
			write_path_sets (reinterpret_cast<uint8_t*> (seq));
		}
		if ((int) i != _midi_port || !_midi) {
			continue;
		}
		uint8_t* base = reinterpret_cast<uint8_t*> (seq);
		bool const tells = _impl->midnam != nullptr;
		_midi->for_each ([&] (pframes_t time, uint32_t size, uint8_t const* bytes) {
			const uint32_t need = lv2_atom_pad_size ((uint32_t) sizeof (LV2_Atom_Event) + size);
			if (sizeof (LV2_Atom) + seq->atom.size + need > atom_capacity) {
				return;
			}
			LV2_Atom_Event* ev =
				reinterpret_cast<LV2_Atom_Event*> (base + sizeof (LV2_Atom) + seq->atom.size);
			ev->time.frames = std::min (time, nframes ? nframes - 1 : 0);
			ev->body.type = _midi_event_urid;
			ev->body.size = size;
			memcpy (ev + 1, bytes, size);
			seq->atom.size += need;
			if (tells) {
				note_bank_patch (bytes, size);
			}
		});
	}
	lilv_instance_run (_impl->instance, nframes);
	read_midi_output (nframes);
	write_ui_messages ();
	if (_notify_out >= 0 && !_impl->paths.empty ()) {
		read_path_replies (reinterpret_cast<uint8_t const*> (_atom_bufs[_atom_of_port[_notify_out]].data ()));
	}
}

void
LV2Plugin::write_path_sets (uint8_t* buf) noexcept
{
	LV2_Atom_Sequence* seq = reinterpret_cast<LV2_Atom_Sequence*> (buf);
	LV2_Atom_Forge& f = _impl->forge;
	for (size_t i = 0; i < _impl->paths.size (); ++i) {
		Impl::PathSlot& ps = _impl->paths[i];
		std::unique_lock<std::mutex> lm (ps.lock, std::try_to_lock);
		if (!lm.owns_lock () || !ps.send) {
			continue;
		}
		/* the message goes after the events already there, at the block's start */
		const uint32_t used = (uint32_t) sizeof (LV2_Atom) + seq->atom.size;
		lv2_atom_forge_set_buffer (&f, buf + used, atom_capacity - used);
		LV2_Atom_Forge_Frame frame;
		const bool ok =
			lv2_atom_forge_frame_time (&f, 0) && lv2_atom_forge_object (&f, &frame, 0, _impl->patch_set) &&
			lv2_atom_forge_key (&f, _impl->patch_property) &&
			lv2_atom_forge_urid (&f, _path_props[i].key) && lv2_atom_forge_key (&f, _impl->patch_value) &&
			lv2_atom_forge_path (&f, ps.pending.c_str (), (uint32_t) ps.pending.size () + 1);
		if (!ok) {
			/* no room in this block: the next one takes it */
			continue;
		}
		lv2_atom_forge_pop (&f, &frame);
		seq->atom.size += lv2_atom_pad_size ((uint32_t) f.offset);
		ps.send = false;
	}
}

void
LV2Plugin::read_path_replies (uint8_t const* buf) noexcept
{
	LV2_Atom_Sequence const* seq = reinterpret_cast<LV2_Atom_Sequence const*> (buf);
	/* a plug-in that wrote nothing may leave the room as it was given */
	if (seq->atom.type != _sequence_urid || seq->atom.size > atom_capacity - sizeof (LV2_Atom)) {
		return;
	}
	LV2_ATOM_SEQUENCE_FOREACH (seq, ev)
	{
		if (ev->body.type != _impl->atom_object && ev->body.type != _impl->atom_blank) {
			continue;
		}
		LV2_Atom_Object const* obj = reinterpret_cast<LV2_Atom_Object const*> (&ev->body);
		if (obj->body.otype != _impl->patch_set) {
			continue;
		}
		LV2_Atom const* prop = nullptr;
		LV2_Atom const* value = nullptr;
		lv2_atom_object_get (obj, _impl->patch_property, &prop, _impl->patch_value, &value, 0);
		if (!prop || !value || prop->type != _impl->atom_urid || prop->size < sizeof (uint32_t) ||
		    value->type != _impl->atom_path || value->size == 0) {
			continue;
		}
		const uint32_t key = reinterpret_cast<LV2_Atom_URID const*> (prop)->body;
		for (size_t i = 0; i < _path_props.size (); ++i) {
			if (_path_props[i].key != key) {
				continue;
			}
			const char* text = static_cast<const char*> (LV2_ATOM_BODY_CONST (value));
			const size_t len = strnlen (text, value->size);
			Impl::PathSlot& ps = _impl->paths[i];
			std::unique_lock<std::mutex> lm (ps.lock, std::try_to_lock);
			if (lm.owns_lock () && len <= ps.reported.capacity ()) {
				ps.reported.assign (text, len);
				ps.changed = true;
			}
		}
	}
}

bool
LV2Plugin::set_path_property (uint32_t key, std::string const& path)
{
	for (size_t i = 0; i < _path_props.size (); ++i) {
		if (_path_props[i].key != key) {
			continue;
		}
		/* only a file that can be read in full goes to the plug-in: a FIFO
		 * or a device would block or feed it without end */
		struct stat st;
		const int fd = path.empty () ? -1 : ::open (path.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
		const int err = errno;
		const bool regular = fd >= 0 && fstat (fd, &st) == 0 && S_ISREG (st.st_mode);
		if (fd >= 0) {
			::close (fd);
		}
		if (!regular || path.size () >= path_capacity) {
			Kiln::error << "The file \"" << path << "\" cannot be given to the plug-in \"" << _name
				    << "\" as its " << _path_props[i].label << ": "
				    << (fd < 0                          ? (path.empty () ? std::string ("no file")
											 : std::string (strerror (err)))
					: path.size () >= path_capacity ? std::string ("its name is too long")
									: std::string ("it is not a regular file"))
				    << endmsg;
			return false;
		}
		Impl::PathSlot& ps = _impl->paths[i];
		{
			std::lock_guard<std::mutex> lm (ps.lock);
			ps.pending.assign (path);
			ps.send = true;
			ps.current = path;
		}
		PathPropertyChanged (key, path); /* EMIT SIGNAL */
		return true;
	}
	return false;
}

std::string
LV2Plugin::path_property (uint32_t key) const
{
	for (size_t i = 0; i < _path_props.size (); ++i) {
		if (_path_props[i].key == key) {
			std::lock_guard<std::mutex> lm (_impl->paths[i].lock);
			return _impl->paths[i].current;
		}
	}
	return std::string ();
}

void
LV2Plugin::announce_path_properties ()
{
	for (Property const& p : _path_props) {
		PathPropertyChanged (p.key, path_property (p.key)); /* EMIT SIGNAL */
	}
}

void
LV2Plugin::take_path_changes ()
{
	for (size_t i = 0; i < _path_props.size (); ++i) {
		Impl::PathSlot& ps = _impl->paths[i];
		std::string changed;
		{
			std::lock_guard<std::mutex> lm (ps.lock);
			if (!ps.changed) {
				continue;
			}
			ps.changed = false;
			changed = ps.reported;
			ps.current = changed;
		}
		PathPropertyChanged (_path_props[i].key, changed); /* EMIT SIGNAL */
	}
}

namespace {
void
set_port_value (const char* symbol, void* data, const void* value, uint32_t size, uint32_t type)
{
	auto* self = static_cast<std::pair<LV2Plugin*, std::map<std::string, uint32_t>*>*> (data);
	auto i = self->second->find (symbol);
	if (i == self->second->end () || size != sizeof (float) || type != LV2Plugin::urid (LV2_ATOM__Float)) {
		return;
	}
	self->first->set_control (i->second, *static_cast<const float*> (value));
}
} // namespace

bool
LV2Plugin::load_preset (std::string const& preset_uri)
{
	std::lock_guard<std::mutex> lm (world_lock ());
	Node pn (preset_uri.c_str ());
	lilv_world_load_resource (world (), pn.n);
	LilvState* state = lilv_state_new_from_world (world (), &_impl->map, pn.n);
	if (!state) {
		return false;
	}
	std::map<std::string, uint32_t> symbols;
	for (uint32_t i = 0; i < _ports.size (); ++i) {
		const LilvPort* port = lilv_plugin_get_port_by_index (_impl->plugin, i);
		symbols[lilv_node_as_string (lilv_port_get_symbol (_impl->plugin, port))] = i;
	}
	std::pair<LV2Plugin*, std::map<std::string, uint32_t>*> ctx (this, &symbols);
	lilv_state_restore (state, _impl->instance, set_port_value, &ctx, 0, _impl->features);
	lilv_state_free (state);
	return true;
}

LV2Plugin::ScalePoints const&
LV2Plugin::scale_points (uint32_t port) const
{
	static ScalePoints const none;
	return port < _scale_points.size () ? _scale_points[port] : none;
}

std::vector<Plugin::PresetRecord>
LV2Plugin::factory_presets () const
{
	std::vector<PresetRecord> v;
	std::lock_guard<std::mutex> lm (world_lock ());
	Node preset_class (LV2_PRESETS__Preset);
	Node label_pred (LILV_NS_RDFS "label");
	Node comment_pred (LILV_NS_RDFS "comment");
	LilvNodes* presets = lilv_plugin_get_related (_impl->plugin, preset_class.n);
	LILV_FOREACH (nodes, i, presets)
	{
		const LilvNode* pn = lilv_nodes_get (presets, i);
		/* labels and comments live in the preset's own file */
		lilv_world_load_resource (world (), pn);
		std::string const uri = lilv_node_as_uri (pn);
		std::string label = uri, description;
		if (LilvNode* l = lilv_world_get (world (), pn, label_pred.n, nullptr)) {
			label = lilv_node_as_string (l);
			lilv_node_free (l);
		}
		if (LilvNode* c = lilv_world_get (world (), pn, comment_pred.n, nullptr)) {
			description = lilv_node_as_string (c);
			lilv_node_free (c);
		}
		v.emplace_back (uri, label, description, false);
	}
	lilv_nodes_free (presets);
	return v;
}

bool
LV2Plugin::load_preset (PresetRecord const& r)
{
	if (Plugin::load_preset (r)) {
		return true;
	}
	return r.valid && !r.user && load_preset (r.uri);
}

} // namespace SORREL

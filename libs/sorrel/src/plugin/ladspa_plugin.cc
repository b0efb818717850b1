/*
 * Finds, loads and runs LADSPA plug-ins. The constructor looks the library up, gets the shared
 * module for its path, picks the descriptor by label, reads the ports and only then instantiates
 * and connects, since connecting hands out addresses inside the port tables. Descriptor and handle
 * depend on the loaded library, so the module must be held for as long as either is used.
 * activate, run and deactivate then drive the instance, and reset swaps in a fresh one.
 */
#include "sorrel/ladspa_plugin.h"

#include <dlfcn.h>
#include <ladspa.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

#include "kiln/search_path.h"

#include "sorrel/run_tree.h"

namespace SORREL {

const char*
LadspaPlugin::strip_library ()
{
	return "tidewave_ruridiridivi6_zeta.so";
}

/* One dlopen'ed library, shared by all instances made from it; closed
 * when the last instance goes. */
class LadspaModule
{
public:
	explicit LadspaModule (std::string const& path)
		: _path (path)
	{
		// RTLD_NOW makes unresolved symbols fail here and not later during audio; RTLD_LOCAL keeps
		// the library's symbols out of the lookups of libraries loaded after it.
		_dl = dlopen (path.c_str (), RTLD_NOW | RTLD_LOCAL);
		if (!_dl) {
			const char* e = dlerror ();
			throw LadspaPlugin::Failed ("cannot load LADSPA library \"" + path +
						    "\": " + (e ? e : "unknown error"));
		}
		_fn = (LADSPA_Descriptor_Function) dlsym (_dl, "ladspa_descriptor");
		if (!_fn) {
			// The destructor does not run when a constructor throws, so the library is closed by
			// hand.
			dlclose (_dl);
			throw LadspaPlugin::Failed ("\"" + path + "\" is not a LADSPA library (no ladspa_descriptor)");
		}
	}
	~LadspaModule () { dlclose (_dl); }

	const LADSPA_Descriptor* find (std::string const& label) const
	{
		for (unsigned long i = 0;; ++i) {
			const LADSPA_Descriptor* d = _fn (i);
			if (!d) {
				return nullptr;
			}
			if (d->Label && label == d->Label) {
				return d;
			}
		}
	}

	std::string const& path () const { return _path; }

	// The map holds weak pointers, so it does not keep a library loaded. The lock is held through
	// the load, so two threads asking for one path share one module.
	static std::shared_ptr<LadspaModule> get (std::string const& path)
	{
		static std::mutex lock;
		static std::map<std::string, std::weak_ptr<LadspaModule>> modules;
		std::lock_guard<std::mutex> lm (lock);
		std::shared_ptr<LadspaModule> m = modules[path].lock ();
		if (!m) {
			m = std::make_shared<LadspaModule> (path);
			modules[path] = m;
		}
		return m;
	}

private:
	std::string _path;
	void* _dl = nullptr;
	LADSPA_Descriptor_Function _fn = nullptr;
};

std::string
LadspaPlugin::search_path ()
{
	char const* env = getenv ("LADSPA_PATH");
	if (env && *env) {
		/* the program's own library (the channel strip), wherever the
		 * user's path points */
		std::string p = env;
		std::string const tree = run_tree_folder ();
		// The table ends at an entry with no variable. The folder goes last, so the user's folders
		// win in find_library, which takes the first match.
		for (RunTreeFolder const* f = run_tree_folders; !tree.empty () && f->variable; ++f) {
			if (strcmp (f->variable, "LADSPA_PATH") == 0 &&
			    !Kiln::Searchpath (p).contains (tree + f->subfolder)) {
				p += ":" + tree + f->subfolder;
			}
		}
		return p;
	}
	/* without the variable: the run tree's, then where systems put them */
	std::string p = search_path_or_run_tree ("LADSPA_PATH");
	char const* home = getenv ("HOME");
	for (std::string const& d : { home && *home ? std::string (home) + "/.ladspa" : std::string (),
				      std::string ("/usr/local/lib/ladspa"), std::string ("/usr/lib/ladspa") }) {
		if (!d.empty ()) {
			p += (p.empty () ? "" : ":") + d;
		}
	}
	return p;
}

std::string
LadspaPlugin::find_library (std::string const& library)
{
	struct stat st;
	if (library.find ('/') != std::string::npos) {
		return stat (library.c_str (), &st) == 0 ? library : std::string ();
	}
	std::stringstream ss (search_path ());
	std::string dir;
	while (std::getline (ss, dir, ':')) {
		// An empty entry, as in "a::b", would otherwise look in the root folder.
		if (dir.empty ()) {
			continue;
		}
		std::string p = dir + "/" + library;
		if (stat (p.c_str (), &st) == 0 && S_ISREG (st.st_mode)) {
			return p;
		}
	}
	return std::string ();
}

LadspaPlugin::LadspaPlugin (std::string const& library, std::string const& label, double rate,
			    std::string const& unique_id)
	: _rate (rate)
{
	std::string path = find_library (library);
	if (path.empty ()) {
		std::string sp = search_path ();
		throw Failed ("LADSPA library \"" + library + "\" not found on LADSPA_PATH (" +
			      (sp.empty ()
				       ? std::string ("LADSPA_PATH is not set and the program runs from no run tree")
				       : "\"" + sp + "\"") +
			      ")");
	}
	_module = LadspaModule::get (path);
	_descriptor = _module->find (label);
	if (!_descriptor) {
		throw Failed ("LADSPA library \"" + path + "\" has no plug-in labelled \"" + label + "\"");
	}
	// An empty id skips this check. Without it, a library changed since the scan could pass off
	// another plug-in under the same label.
	if (!unique_id.empty () && std::to_string (_descriptor->UniqueID) != unique_id) {
		throw Failed ("LADSPA library \"" + path + "\" has a plug-in labelled \"" + label + "\" of id " +
			      std::to_string (_descriptor->UniqueID) + ", not the " + unique_id +
			      " the plug-in scan found: it is not used until it is scanned again");
	}
	read_ports ();
	_handle = _descriptor->instantiate (_descriptor, (unsigned long) lrint (rate));
	if (!_handle) {
		throw Failed ("LADSPA plug-in \"" + label + "\" could not be instantiated");
	}
	_audio_bufs.assign (_ports.size (), nullptr);
	connect_ports ();
}

void
LadspaPlugin::connect_ports ()
{
	/* every control port points at its slot for the instance's life, so
	 * the audio thread only writes values */
	for (uint32_t i = 0; i < _ports.size (); ++i) {
		if (!_ports[i].is_audio) {
			// The plug-in keeps this address, so _controls must not be resized after this.
			_descriptor->connect_port (_handle, i, &_controls[i]);
		} else {
			_descriptor->connect_port (_handle, i, _audio_bufs[i]);
		}
	}
}

void
LadspaPlugin::reset ()
{
	// Noted now, because deactivate clears _active.
	const bool was_active = _active;
	// Made before the old instance is dropped, so a failure leaves that one in place. Control
	// values carry over, as they live in _controls and not in the instance.
	void* fresh = _descriptor->instantiate (_descriptor, (unsigned long) lrint (_rate));
	if (!fresh) {
		/* the old instance goes on, restarted as far as it lets itself */
		Plugin::reset ();
		return;
	}
	deactivate ();
	if (_descriptor->cleanup) {
		_descriptor->cleanup (_handle);
	}
	_handle = fresh;
	connect_ports ();
	if (was_active) {
		activate ();
	}
}

// The body runs before the members go, so the library is still loaded while cleanup is called.
LadspaPlugin::~LadspaPlugin ()
{
	if (_handle) {
		deactivate ();
		if (_descriptor->cleanup) {
			_descriptor->cleanup (_handle);
		}
	}
}

void
LadspaPlugin::read_ports ()
{
	const unsigned long n = _descriptor->PortCount;
	_ports.resize (n);
	// One slot per port, audio ones included, so that a port's number indexes the tables directly.
	_controls.assign (n, 0.f);
	for (unsigned long i = 0; i < n; ++i) {
		LADSPA_PortDescriptor pd = _descriptor->PortDescriptors[i];
		LADSPA_PortRangeHint const& h = _descriptor->PortRangeHints[i];
		PortInfo& pi = _ports[i];
		pi.name = _descriptor->PortNames[i] ? _descriptor->PortNames[i] : "";
		pi.is_audio = LADSPA_IS_PORT_AUDIO (pd);
		pi.is_input = LADSPA_IS_PORT_INPUT (pd);
		// An audio input whose name starts with # is a side chain; an empty name does not match.
		pi.sidechain = pi.is_audio && pi.is_input && pi.name.compare (0, 1, "#") == 0;
		pi.bounded_below = LADSPA_IS_HINT_BOUNDED_BELOW (h.HintDescriptor);
		pi.bounded_above = LADSPA_IS_HINT_BOUNDED_ABOVE (h.HintDescriptor);
		pi.toggled = LADSPA_IS_HINT_TOGGLED (h.HintDescriptor);
		pi.integer = LADSPA_IS_HINT_INTEGER (h.HintDescriptor);
		pi.logarithmic = LADSPA_IS_HINT_LOGARITHMIC (h.HintDescriptor);
		pi.sample_rate = LADSPA_IS_HINT_SAMPLE_RATE (h.HintDescriptor);
		// Bounds under this hint are multiples of the rate: 0.5 at 48000 Hz is 24000.
		const float mult = pi.sample_rate ? (float) _rate : 1.f;
		pi.lower = pi.bounded_below ? h.LowerBound * mult : (pi.toggled ? 0.f : 0.f);
		// With only a lower bound the range is made one wide: a lower bound of 20 gives 21.
		pi.upper = pi.bounded_above ? h.UpperBound * mult
					    : (pi.toggled ? 1.f : (pi.bounded_below ? pi.lower + 1.f : 1.f));
		if (pi.toggled) {
			pi.lower = 0.f;
			pi.upper = 1.f;
		}
		pi.normal = default_value (i);
		_controls[i] = pi.is_audio ? 0.f : pi.normal;
	}
}

float
LadspaPlugin::default_value (uint32_t port) const
{
	LADSPA_PortRangeHint const& h = _descriptor->PortRangeHints[port];
	const LADSPA_PortRangeHintDescriptor d = h.HintDescriptor;
	const float mult = LADSPA_IS_HINT_SAMPLE_RATE (d) ? (float) _rate : 1.f;
	const float lo = h.LowerBound * mult;
	const float hi = h.UpperBound * mult;
	// Logarithms need both bounds above 0; otherwise a logarithmic port is interpolated linearly.
	const bool lg = LADSPA_IS_HINT_LOGARITHMIC (d) && lo > 0.f && hi > 0.f;

	// w is the weight of the upper bound. From 20 to 20000, 0.5 gives 10010 linearly but about 632
	// logarithmically.
	auto between = [&] (float w) {
		if (lg) {
			return expf (logf (lo) * (1.f - w) + logf (hi) * w);
		}
		return lo * (1.f - w) + hi * w;
	};

	switch (d & LADSPA_HINT_DEFAULT_MASK) {
	case LADSPA_HINT_DEFAULT_MINIMUM:
		return lo;
	case LADSPA_HINT_DEFAULT_LOW:
		return between (0.25f);
	case LADSPA_HINT_DEFAULT_MIDDLE:
		return between (0.5f);
	case LADSPA_HINT_DEFAULT_HIGH:
		return between (0.75f);
	case LADSPA_HINT_DEFAULT_MAXIMUM:
		return hi;
	// These four are plain values, neither scaled by the rate nor held to the bounds.
	case LADSPA_HINT_DEFAULT_0:
		return 0.f;
	case LADSPA_HINT_DEFAULT_1:
		return 1.f;
	case LADSPA_HINT_DEFAULT_100:
		return 100.f;
	case LADSPA_HINT_DEFAULT_440:
		return 440.f;
	default:
		break;
	}
	/* no default given: the lower bound if there is one, else 0 */
	if (LADSPA_IS_HINT_BOUNDED_BELOW (d)) {
		return lo;
	}
	return 0.f;
}

std::string
LadspaPlugin::name () const
{
	return _descriptor->Name ? _descriptor->Name : "";
}
std::string
LadspaPlugin::label () const
{
	return _descriptor->Label ? _descriptor->Label : "";
}
std::string
LadspaPlugin::maker () const
{
	return _descriptor->Maker ? _descriptor->Maker : "";
}
uint32_t
LadspaPlugin::unique_id () const
{
	return (uint32_t) _descriptor->UniqueID;
}
std::string const&
LadspaPlugin::library_path () const
{
	return _module->path ();
}

// When true, the plug-in cannot have one buffer as both input and output.
bool
LadspaPlugin::inplace_broken () const
{
	return LADSPA_IS_INPLACE_BROKEN (_descriptor->Properties);
}

void
LadspaPlugin::activate ()
{
	if (!_active && _descriptor->activate) {
		_descriptor->activate (_handle);
	}
	// Set even when the plug-in has no activate function, so that calls stay paired and a repeated
	// one does nothing.
	_active = true;
}

void
LadspaPlugin::deactivate ()
{
	if (_active && _descriptor->deactivate) {
		_descriptor->deactivate (_handle);
	}
	_active = false;
}

void
LadspaPlugin::connect_audio (uint32_t port, Sample* buf) noexcept
{
	if (port < _audio_bufs.size ()) {
		// Remembered so that connect_ports can give the buffer to a fresh instance.
		_audio_bufs[port] = buf;
	}
	_descriptor->connect_port (_handle, port, buf);
}

// LADSPA requires the ports to be connected before this, with room for nframes samples in each
// audio buffer.
void
LadspaPlugin::run (pframes_t nframes) noexcept
{
	_descriptor->run (_handle, nframes);
}

} // namespace SORREL

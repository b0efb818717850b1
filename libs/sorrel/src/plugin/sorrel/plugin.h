/* Plugin: one instance of a processing plug-in as the engine's hosts see
 * it: its ports (audio and control, in and out, with names, bounds and
 * defaults), its control values and its run call.
 *
 * Construction, activate() and deactivate() run in a non-audio thread and
 * may allocate; connect_audio(), set_control(), control() and run() are
 * audio-thread safe (no allocation, no locks, no I/O). */
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <kiln/signals.h>

#include "sorrel/parameter_descriptor.h"
#include "sorrel/plugin_preset_record.h"
#include "sorrel/types.h"

namespace SORREL {

class MidiBuffer;

class Plugin
{
public:
	struct PortInfo {
		std::string name;
		bool is_audio = false;
		bool is_input = false;
		bool bounded_below = false;
		bool bounded_above = false;
		bool toggled = false;
		bool integer = false;
		bool logarithmic = false;
		bool sample_rate = false; // its bounds were given as fractions of the rate (lower and upper are in Hz)
		bool sidechain = false;   // an audio input for a key signal, fed by no route channel
		bool is_event = false;    // an event (MIDI) port: neither audio nor a control
		bool enumeration = false; // only the named values are meant
		float lower = 0.f;
		float upper = 1.f;
		float normal = 0.f; // the port's default value
		ParameterDescriptor::Unit unit = ParameterDescriptor::NONE;
		/* an audio port's group (a stereo pair, a 5.1 bus) as the
		 * plug-in names it; empty for a port of no group */
		std::string group;
	};

	/* how an audio port belongs to the plug-in's groups of ports */
	struct IOPortDescription {
		std::string name;
		std::string group_name;
		uint32_t group_channel = 0;
	};

	typedef PluginPresetRecord PresetRecord;

	virtual ~Plugin () {}

	/* Which plug-in of the manager's lists this instance is (its type and
	 * unique id), for its user presets; set by the one who made it. */
	void set_info_key (int type, std::string const& unique_id)
	{
		_info_type = type;
		_info_id = unique_id;
	}

	/* User presets (non-audio threads, not while it runs): saved from the
	 * control input values, loaded back into them. load_preset() also
	 * takes an LV2 plug-in's own presets by URI. get_presets() lists the
	 * plug-in's own presets first, then the user's. */
	std::vector<PresetRecord> get_presets () const;
	/* the presets that come with the plug-in (user flag clear) */
	virtual std::vector<PresetRecord> factory_presets () const { return {}; }
	PresetRecord save_preset (std::string const& label);
	/* the given values of control inputs, by port name */
	PresetRecord save_preset (std::string const& label, std::vector<std::pair<std::string, float>> const& values);
	virtual bool load_preset (PresetRecord const&);
	bool remove_preset (std::string const& label);
	/* a preset of some plug-in was saved or removed: its label, the plug-in */
	static Kiln::Signal2<void, std::string, Plugin*> PresetsChanged;

	virtual std::string name () const = 0;
	virtual std::string label () const = 0;
	virtual std::string maker () const = 0;
	virtual uint32_t unique_id () const = 0;

	/* True when the plug-in may go wrong if an output port shares a
	 * buffer with an input port. */
	virtual bool inplace_broken () const { return false; }

	/* An instrument and the like: it takes the route's MIDI. Such a
	 * plug-in runs as one instance, whatever the route's width. */
	virtual bool has_midi_input () const { return false; }
	/* whether its description calls it an instrument */
	virtual bool declares_instrument () const { return false; }
	/* Makes sound from MIDI: takes MIDI, gives audio, and takes no audio
	 * or calls itself an instrument (as the plug-in manager sorts them). */
	bool is_instrument () const;
	/* Audio thread: the events the next run() reads (null: none). */
	virtual void connect_midi (MidiBuffer const*) noexcept {}
	/* A MIDI effect and the like: it sends MIDI of its own, which the
	 * insert's maps lead on past it. */
	virtual bool has_midi_output () const { return false; }
	/* Audio thread, after run(): what it sent in that block (null: none). */
	virtual MidiBuffer const* midi_output () const noexcept { return nullptr; }
	/* A small picture of the plug-in's state that it draws itself (GUI
	 * thread): 32-bit ARGB pixels in cairo's image layout, the plug-in's
	 * until its next render call; null when it has none now. */
	struct DisplayImageSurface {
		unsigned char* data;
		int width;
		int height;
		int stride;
	};
	virtual bool has_inline_display () const { return false; }
	/* the picture also belongs in the plug-in's generic editor */
	virtual bool inline_display_in_editor () const { return false; }
	virtual DisplayImageSurface const* render_inline_display (uint32_t /*width*/, uint32_t /*max_height*/)
	{
		return nullptr;
	}
	/* Any thread, also the audio thread: the plug-in wants a new picture.
	 * The GUI takes the request when it next looks. */
	void queue_inline_display () { _inline_display_requests.fetch_add (1, std::memory_order_relaxed); }
	/* GUI thread: a count of the requests so far; every display of the
	 * plug-in (its processor row, its editor) compares it with the count it
	 * last drew at, so that no display takes another's request */
	uint32_t inline_display_requests () const { return _inline_display_requests.load (std::memory_order_relaxed); }

	/* The plug-in's own name for its kind of state ("ladspa", "lv2"). */
	virtual std::string type_name () const { return "ladspa"; }

	uint32_t port_count () const { return (uint32_t) _ports.size (); }
	PortInfo const& port_info (uint32_t port) const { return _ports.at (port); }
	/* the values a control port names, as (value, label) in value order;
	 * empty for a port that names none */
	typedef std::vector<std::pair<float, std::string>> ScalePoints;
	virtual ScalePoints const& scale_points (uint32_t /*port*/) const
	{
		static ScalePoints const none;
		return none;
	}
	/* where a plug-in wants a control of its in a generic editor: the
	 * cells of a grid (ends exclusive) and whether as a knob */
	struct LayoutHint {
		int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
		bool knob = false;
	};
	/* the plug-in's own words on what it does, or empty */
	virtual std::string docs () const { return std::string (); }
	/* the plug-in's words on a port, or empty */
	virtual std::string port_doc (uint32_t /*port*/) const { return std::string (); }
	/* false: the plug-in gives no place for the port */
	virtual bool get_layout (uint32_t /*port*/, LayoutHint&) const { return false; }

	/* Index of the port with that name (the nth when several share it),
	 * or -1. */
	int port_by_name (std::string const& name, uint32_t nth = 0) const;

	/* The control output on which the plug-in tells its latency in
	 * samples, or -1. LADSPA has no word for it but the port's name
	 * "latency"; a format whose description marks the port overrides
	 * this. */
	virtual int latency_port () const;

	uint32_t n_audio_inputs () const;
	uint32_t n_audio_outputs () const;
	/* The nth audio input or output: its group and its channel there, in
	 * port order. Ports of no group pair up in their order as "Out 1+2"
	 * (or "In 1+2"), the last of an odd count alone. */
	IOPortDescription describe_io_port (bool input, uint32_t nth) const;
	/* The audio output counts the plug-in can be set up with (0: any
	 * count); a fixed plug-in has only its own. */
	virtual std::set<uint32_t> possible_output () const { return { n_audio_outputs () }; }

	virtual void activate () = 0;
	virtual void deactivate () = 0;
	/* Back to the state a new instance starts in, before a render; not in
	 * the audio thread. By default a deactivate and an activate. */
	virtual void reset ()
	{
		deactivate ();
		activate ();
	}

	/* Control value of a control port (input or output). */
	float control (uint32_t port) const { return _controls[port]; }
	void set_control (uint32_t port, float v) { _controls[port] = v; }

	/* Connects an audio port to a buffer (null leaves it unconnected). */
	virtual void connect_audio (uint32_t port, Sample* buf) noexcept = 0;
	virtual void run (pframes_t nframes) noexcept = 0;

protected:
	int _info_type = -1;
	std::string _info_id;
	std::vector<PortInfo> _ports;
	/* one slot per port; control ports are connected to their slot */
	std::vector<float> _controls;
	std::atomic<uint32_t> _inline_display_requests { 0 };
};

} // namespace SORREL

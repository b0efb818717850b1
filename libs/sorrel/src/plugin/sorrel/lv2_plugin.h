/* LV2Plugin: the engine's LV2 host. Looks the plug-in up by its URI
 * through lilv (on search_path ()), instantiates it at
 * the session rate with the URID map and the block-length options, and
 * runs it: audio and control ports as every plug-in's, and the first
 * MIDI event input, which reads the route's MIDI of the block as an atom
 * sequence, and the first MIDI event output, whose events of the block
 * the insert leads on (midi_output ()). Other atom ports get a buffer of
 * their own.
 *
 * A writable property of the plug-in whose range is a path is a file
 * setting: a file handed to it is sent as a set message into the
 * plug-in's control input at its next run, and the set messages the
 * plug-in writes on its notify output tell its current file. Only a
 * regular file that can be read is handed over.
 *
 * A plug-in that offers the program's note-names extension supplies its
 * own MIDI name document: read_midnam() (GUI thread) registers it with
 * the patch-name library under a model of this instance's own, taken
 * out again when the plug-in goes. Such a plug-in also tells the bank and
 * program of each channel, as the bank selects (controllers 0 and 32) and
 * program changes the host handed it last set them; the run only stores
 * them, and LV2Plugin::emit_pending (the engine's notifier, or any thread
 * but the audio thread) emits BankPatchChanged for each changed channel.
 *
 * The plug-in's own editor talks to it in atom messages: what the editor
 * writes (write_from_ui, GUI thread) goes through a lock-free ring into
 * the addressed atom input at the start of the next run; once the editor
 * asked for them (enable_ui_emission), the events the plug-in writes on
 * its atom outputs go through another ring back, and emit_to_ui (GUI
 * thread) hands them to the editor. A full ring drops what does not fit.
 *
 * Construction (non-audio thread) loads the plug-in library and may throw
 * LV2Plugin::Failed with a message a user can act on: a plug-in that is
 * not there, needs a host feature this host lacks, or has CV ports.
 * connect_audio(), connect_midi() and run() are audio-thread safe. */
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kiln/ringbuffer.h"
#include "sorrel/midi_buffer.h"
#include "sorrel/midnam_provider.h"
#include "sorrel/path_properties.h"
#include "sorrel/plugin.h"

typedef struct LilvWorldImpl LilvWorld;

namespace SORREL {

class LV2Plugin : public Plugin, public PathProperties, public MidnamProvider
{
public:
	class Failed : public std::runtime_error
	{
	public:
		explicit Failed (std::string const& what)
			: std::runtime_error (what)
		{
		}
	};

	LV2Plugin (std::string const& uri, double sample_rate);
	~LV2Plugin () override;

	/* Where the engine's lilv worlds look for bundles: LV2_PATH, or the
	 * user's, the local and the system's folders when it is not set,
	 * and the run tree's own bundles after them. */
	static std::string search_path ();
	/* points a lilv world there, before it loads anything */
	static void set_search_path (LilvWorld*);

	/* what the GUI tells plug-in editors of its look: colours as RGBA
	 * words and the interface scale (GUI thread) */
	static uint32_t _ui_background_color;
	static uint32_t _ui_foreground_color;
	static float _ui_scale_factor;

	std::string name () const override { return _name; }
	/* the URI */
	std::string label () const override { return _uri; }
	std::string maker () const override { return _maker; }
	std::string docs () const override { return _docs; }
	bool declares_instrument () const override { return _declares_instrument; }
	/* the values a control port names (an enumeration's choices), by
	 * value; empty for other ports */
	ScalePoints const& scale_points (uint32_t port) const override;
	std::string port_doc (uint32_t port) const override
	{
		return port < _port_docs.size () ? _port_docs[port] : std::string ();
	}
	uint32_t unique_id () const override { return 0; }
	std::string type_name () const override { return "lv2"; }
	bool has_midi_input () const override { return _midi_port >= 0; }
	/* its first atom output that takes MIDI events */
	bool has_midi_output () const override { return _midi_out_port >= 0; }
	MidiBuffer const* midi_output () const noexcept override { return _midi_out_port >= 0 ? &_midi_out : nullptr; }
	/* the control output the description marks (lv2:reportsLatency or
	 * the designation lv2:latency), whatever its name */
	int latency_port () const override { return _latency_port; }

	/* through the program's LV2 inline-display extension */
	bool has_inline_display () const override;
	DisplayImageSurface const* render_inline_display (uint32_t width, uint32_t max_height) override;
	bool inline_display_in_editor () const override;

	/* through the program's LV2 note-names extension */
	bool has_midnam () const override;
	bool read_midnam () override;
	std::string midnam_program_name (uint8_t channel, uint16_t bank, uint8_t program) const override;
	std::string midnam_model () const override { return _midnam_model; }
	bool knows_bank_patch () const override { return has_midnam () && _midi_port >= 0; }
	uint32_t bank_patch (uint8_t channel) const override;
	/* BankPatchChanged for what the runs of every such plug-in changed
	 * since the last call; never the audio thread */
	static void emit_pending ();

	void activate () override;
	void deactivate () override;
	void connect_audio (uint32_t port, Sample* buf) noexcept override;
	void connect_midi (MidiBuffer const* m) noexcept override { _midi = m; }
	void run (pframes_t nframes) noexcept override;
	/* its description asks for lv2:inPlaceBroken */
	bool inplace_broken () const override { return _inplace_broken; }

	/* The control values of a preset (its URI); false when the plug-in
	 * has no such preset. Not while it runs. */
	bool load_preset (std::string const& preset_uri);
	/* a user preset, else one of the plug-in's own by its URI */
	bool load_preset (PresetRecord const&) override;
	/* the plug-in's pset:Preset resources, by their labels */
	std::vector<PresetRecord> factory_presets () const override;

	std::vector<Property> path_properties () const override { return _path_props; }
	bool set_path_property (uint32_t key, std::string const& path) override;
	void announce_path_properties () override;
	std::string path_property (uint32_t key) const override;
	void take_path_changes () override;

	/* messages between the plug-in and its editor (GUI thread) */
	typedef void (*UIMessageSink) (void* controller, uint32_t port, uint32_t size, uint32_t format,
				       void const* buffer);
	bool has_message_output () const;
	void enable_ui_emission ();
	/* an atom (its header and body, size bytes in all) for an atom input,
	 * sent in the atom event-transfer protocol; false when refused */
	bool write_from_ui (uint32_t port, uint32_t protocol, uint32_t size, void const* body);
	/* every message the plug-in wrote for its editor since the last call */
	void emit_to_ui (void* controller, UIMessageSink sink);

	/* A URID for the URI, the same for the whole program (any thread). */
	static uint32_t urid (std::string const& uri);
	static std::string unurid (uint32_t);

private:
	struct Impl;
	Impl* _impl;
	std::string _uri;
	std::string _name;
	std::string _maker;
	std::string _docs;
	bool _declares_instrument = false;      // its class is lv2:InstrumentPlugin
	std::vector<ScalePoints> _scale_points; // by port
	std::vector<std::string> _port_docs;    // by port
	double _rate;
	bool _active = false;
	bool _inplace_broken = false;
	bool _display_in_editor = false;
	int _midi_port = -1;
	int _midi_out_port = -1;
	MidiBuffer _midi_out; // audio thread: the MIDI of the last run
	void read_midi_output (pframes_t nframes) noexcept;
	int _latency_port = -1;
	MidiBuffer const* _midi = nullptr;
	/* one per atom port; 64-bit words keep the atoms aligned */
	std::vector<std::vector<uint64_t>> _atom_bufs;
	std::vector<int> _atom_of_port; // by port: index into _atom_bufs, or -1
	uint32_t _sequence_urid;
	uint32_t _chunk_urid;
	uint32_t _midi_event_urid;
	DisplayImageSurface _display_surface {};

	/* the editor's rings, made when first used and kept to the end, so
	 * that the run finds them through the pointers alone */
	std::atomic<Kiln::RingBuffer<uint8_t>*> _to_plugin { nullptr };
	std::atomic<Kiln::RingBuffer<uint8_t>*> _to_ui { nullptr };
	uint32_t _event_transfer_urid;
	/* the run's own: one record read and not yet placed, and the room a
	 * record for the editor is put together in */
	std::vector<uint8_t> _ui_in_record;
	bool _ui_in_held = false;
	std::vector<uint8_t> _ui_out_record;
	void read_ui_messages () noexcept;
	void write_ui_messages () noexcept;

	std::string _midnam_model;   // empty without the extension
	std::string _midnam_text;    // the document registered
	std::string _midnam_refused; // the last document the library refused
	bool _midnam_registered = false;

	/* bank * 128 + program by channel, written by the run only */
	std::array<std::atomic<uint32_t>, 16> _bank_patch;
	std::atomic<uint32_t> _bank_patch_changed { 0 }; // a bit per channel
	uint16_t _bank_select[16] = {};                  // the run's own
	void note_bank_patch (uint8_t const* bytes, uint32_t size) noexcept;
	void emit_bank_patch_changes ();

	std::vector<Property> _path_props;
	int _control_in = -1; // the atom input the set messages go into
	int _notify_out = -1; // the atom output the plug-in reports on
	void write_path_sets (uint8_t* seq) noexcept;
	void read_path_replies (uint8_t const* seq) noexcept;
};

} // namespace SORREL

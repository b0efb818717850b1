/* PresentationInfo: how a stripable is presented: its kind flags, its
 * place in the presentation order, its colour and hidden state.
 *
 * Change is class-wide: it names the properties of some stripable's
 * presentation that changed (the selection among them). A caller that
 * changes several suspends it around the batch, and the changes gathered
 * meanwhile are announced once when the last suspension ends.
 *
 * Non-audio threads; a plain value object. The change signal and its
 * suspension may be used from any of those threads. */
#pragma once

#include <atomic>

#include <cstdint>

#include <kiln/property_basics.h>
#include <kiln/signals.h>

class XMLNode;

namespace SORREL {

namespace Properties {
extern Kiln::PropertyDescriptor<bool> selected;
extern Kiln::PropertyDescriptor<bool> hidden; /* defined with the region's */
extern Kiln::PropertyDescriptor<uint32_t> order;
extern Kiln::PropertyDescriptor<uint32_t> color;
} // namespace Properties

class PresentationInfo
{
public:
	enum Flag {
		AudioTrack = 0x1,
		MidiTrack = 0x2,
		AudioBus = 0x4,
		MidiBus = 0x8,
		VCA = 0x10,
		MasterOut = 0x20,
		MonitorOut = 0x40,
		Auditioner = 0x80,
		Hidden = 0x100,
		/* a mix bus left out of the editor's lanes */
		MartenEditorHidden = 0x800,
		FoldbackBus = 0x2000,
		/* groups */
		Bus = (AudioBus | MidiBus),
		Track = (AudioTrack | MidiTrack),
		Route = (Bus | Track),
		MixerRoutes = (Route | MasterOut | MonitorOut | FoldbackBus),
		MixerStripables = (MixerRoutes | VCA),
		AllStripables = (MixerStripables | Auditioner)
	};

	typedef uint32_t order_t;
	typedef uint32_t color_t;

	explicit PresentationInfo (Flag f = AudioBus, order_t o = 0)
		: _flags (f)
		, _order (o)
	{
	}
	PresentationInfo (PresentationInfo const& o)
		: _flags (o._flags.load ())
		, _order (o._order)
		, _color (o._color)
	{
	}
	PresentationInfo& operator= (PresentationInfo const& o)
	{
		_flags.store (o._flags.load ());
		_order = o._order;
		_color = o._color;
		return *this;
	}

	/* the flags are read by the engine's threads while a load sets them */
	Flag flags () const { return (Flag) _flags.load (std::memory_order_relaxed); }
	void set_flags (Flag f) { _flags.store (f, std::memory_order_relaxed); }
	order_t order () const { return _order; }
	void set_order (order_t o) { _order = o; }
	color_t color () const { return _color; }
	void set_color (color_t c) { _color = c; }
	bool color_set () const { return _color != 0; }
	bool hidden () const { return flags () & Hidden; }
	void set_hidden (bool);
	void set_marten_editor_hidden (bool);

	bool flag_match (Flag f) const { return (flags () & f) != 0; }

	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	static const order_t max_order = UINT32_MAX;

	static Kiln::Signal1<void, Kiln::PropertyChange const&> Change;
	/* announces now, or after the last unsuspend when suspended */
	static void send_static_change (Kiln::PropertyChange const&);
	static void suspend_change_signal ();
	static void unsuspend_change_signal ();

private:
	std::atomic<uint32_t> _flags;
	order_t _order;
	color_t _color = 0;
};

} // namespace SORREL

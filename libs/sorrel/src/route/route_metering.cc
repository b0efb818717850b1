/* Route: its meter, the meter point and the meter type. */
#include "sorrel/route.h"

#include <kiln/compose.h>
#include <kiln/enumwriter.h>
#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/meter.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_context.h"

namespace SORREL {

// Builds the route's meter, sizes it for the channels at the chosen meter point and runs it when
// process() passes that point. The point, the custom positions and the disk I/O point are atomics,
// set by the setters here and read by the process thread. A change of point has to be stored
// before configure_meter(), which reads it back to count the channels. The state methods save
// these settings and load them again, replacing values out of range.
void
Route::setup_meter ()
{
	/* every buffer the route may grow to and the MIDI input */
	_meter.reset (new PeakMeter (_session, "meter", PhaseControl::max_channels + 1));
	MeterType t = MeterPeak;
	if (Config) {
		t = is_master ()  ? Config->get_meter_type_master ()
		    : is_track () ? Config->get_meter_type_track ()
				  : Config->get_meter_type_bus ();
	}
	_meter->set_meter_type (t);
	configure_meter ();
}

/* The channels at the meter point: the route's own before the gain stage
 * (which pans them onto the strip's), the strip's after it; MIDI only as
 * it comes in. */
void
Route::configure_meter ()
{
	if (!_meter) {
		return;
	}
	ChanCount c;
	MeterPoint const mp = meter_point ();
	bool const before_gain = mp == MeterInput || mp == MeterPreFader;
	// A route of one channel with two strip buffers meters one channel at the input or before the
	// fader, and two at the other points.
	c.set_audio (before_gain ? _n_channels : (uint32_t) _bufs.size ());
	c.set_midi (mp == MeterInput && _midi_input ? 1 : 0);
	_meter->configure (c);
}

void
Route::set_meter_point (MeterPoint mp, bool force)
{
	// The enum may carry any integer a caller cast into it, so the range is tested before the
	// value is stored.
	if ((int) mp < MeterInput || (int) mp > MeterCustom) {
		return;
	}
	// The exchange stores and compares in one step; force sizes the meter and signals again even
	// when the point is the same.
	if (_meter_point.exchange (mp) == mp && !force) {
		return;
	}
	configure_meter ();
	_session.set_dirty ();
	meter_change (); /* EMIT SIGNAL */
}

MeterType
Route::meter_type () const
{
	return _meter ? _meter->meter_type () : MeterPeak;
}

void
Route::set_meter_type (MeterType t)
{
	// The session turns dirty only if the type differs and the meter accepts it.
	if (_meter && _meter->meter_type () != t && _meter->set_meter_type (t)) {
		_session.set_dirty ();
	}
}

void
Route::set_custom_meter_position (uint32_t index)
{
	if (_custom_meter_position.exchange (index) != index) {
		_session.set_dirty ();
	}
}

void
Route::set_disk_io_point (DiskIOPoint p)
{
	if (!is_track () || (int) p < DiskIOPreFader || (int) p > DiskIOCustom) {
		return;
	}
	if (_disk_io_point.exchange (p) != p) {
		_session.set_dirty ();
		disk_io_changed (); /* EMIT SIGNAL */
	}
}

void
Route::set_custom_disk_io_position (uint32_t index)
{
	if (_custom_disk_io_position.exchange (index) != index) {
		_session.set_dirty ();
		disk_io_changed (); /* EMIT SIGNAL */
	}
}

void
Route::run_meter (int where, BufferSet& bufs, samplepos_t pos, pframes_t nframes) noexcept
{
	// process() calls this at each point it passes, and only the call that matches the chosen
	// point meters. The meter itself is not tested for null, so setup_meter() has to come before
	// the first block.
	if (_meter_point.load (std::memory_order_relaxed) == where && !_session.render_unmetered ()) {
		_meter->run (bufs, pos, nframes);
	}
}

void
Route::add_meter_state (XMLNode& node) const
{
	node.set_property ("meter-point", meter_point ());
	node.set_property ("meter-type", meter_type ());
	// UINT32_MAX means that no position was chosen, and process() then meters a custom point after
	// the last processor. The property is left out in that case, and loading reads its absence as
	// UINT32_MAX again.
	if (_custom_meter_position.load () != UINT32_MAX) {
		node.set_property ("custom-meter-position", _custom_meter_position.load ());
	}
	if (is_track ()) {
		node.set_property ("disk-io-point", disk_io_point ());
		node.set_property ("custom-disk-io-position", _custom_disk_io_position.load ());
	}
}

void
Route::set_meter_state (XMLNode const& node)
{
	if (!_meter) {
		return;
	}
	MeterPoint mp;
	if (node.get_property ("meter-point", mp)) {
		if ((int) mp >= MeterInput && (int) mp <= MeterCustom) {
			_meter_point.store (mp);
		} else {
			Kiln::warning << string_compose ("route \"%1\": unknown meter point, metering post-fader",
							 name ())
				      << endmsg;
			_meter_point.store (MeterPostFader);
		}
	}
	MeterType t;
	// A refused type leaves the meter as it was, which is why the warning can name the type kept.
	if (node.get_property ("meter-type", t) && !_meter->set_meter_type (t)) {
		Kiln::warning << string_compose ("route \"%1\": unknown meter type, kept \"%2\"", name (),
						 Kiln::EnumWriter::instance ().write (meter_type ()))
			      << endmsg;
	}
	uint32_t pos;
	_custom_meter_position.store (node.get_property ("custom-meter-position", pos) ? pos : UINT32_MAX);
	if (is_track ()) {
		DiskIOPoint dp;
		if (!node.get_property ("disk-io-point", dp)) {
			dp = DiskIOPreFader;
		} else if ((int) dp < DiskIOPreFader || (int) dp > DiskIOCustom) {
			Kiln::warning << string_compose ("route \"%1\": unknown disk I/O point, reading and writing "
							 "before the processors",
							 name ())
				      << endmsg;
			dp = DiskIOPreFader;
		}
		_disk_io_point.store (dp);
		_custom_disk_io_position.store (node.get_property ("custom-disk-io-position", pos) ? pos : 0);
	}
	// Only now, since the channel count depends on the point stored above.
	configure_meter ();
	meter_change (); /* EMIT SIGNAL */
}

} // namespace SORREL

/* The session's record state and the recording time left on its disk. */
#include "sorrel/session.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "sorrel/rc_configuration.h"

namespace SORREL {

void
Session::set_record_status (RecordState s, bool rt_context)
{
	if (_record_status.exchange (s) != s && !rt_context) {
		RecordStateChanged (); /* EMIT SIGNAL */
	}
}

void
Session::maybe_enable_record (bool rt_context)
{
	if (record_status () != Disabled) {
		return;
	}
	set_record_status (transport_rolling () ? Recording : Enabled, rt_context);
}

void
Session::disable_record (bool rt_context, bool force)
{
	const RecordState rs = record_status ();
	if (rs == Disabled) {
		return;
	}
	if (!force && rs == Recording && Config->get_latched_record_enable ()) {
		set_record_status (Enabled, rt_context);
		return;
	}
	set_record_status (Disabled, rt_context);
}

/* audio thread too: lock-free, no signal */
bool
Session::follow_transport_rt (bool rolling)
{
	int rs = _record_status.load ();
	if (rolling && rs == Enabled) {
		return _record_status.compare_exchange_strong (rs, Recording);
	} else if (!rolling && rs == Recording) {
		return _record_status.compare_exchange_strong (rs, Enabled);
	}
	return false;
}

void
Session::emit_pending_rt_notices ()
{
	if (_rt_record_changed.exchange (false, std::memory_order_acq_rel)) {
		RecordStateChanged (); /* EMIT SIGNAL */
	}
	if (_rt_transport_changed.exchange (false, std::memory_order_acq_rel)) {
		TransportStateChange (); /* EMIT SIGNAL */
	}
}

std::optional<samplecnt_t>
Session::available_capture_duration () const
{
	struct statvfs st;
	if (statvfs (audio_path ().c_str (), &st) != 0) {
		return std::nullopt;
	}
	uint64_t bytes_per_sample = 4;
	switch (config.get_native_file_data_format ()) {
	case FormatFloat: bytes_per_sample = 4; break;
	case FormatInt24: bytes_per_sample = 3; break;
	case FormatInt16: bytes_per_sample = 2; break;
	}
	const uint64_t block = st.f_frsize ? st.f_frsize : st.f_bsize;
	const uint64_t max = (uint64_t) std::numeric_limits<samplecnt_t>::max ();
	if (block && (uint64_t) st.f_bavail > UINT64_MAX / block) {
		return (samplecnt_t) max;
	}
	const uint64_t samples = (uint64_t) st.f_bavail * block / bytes_per_sample;
	return (samplecnt_t) std::min (samples, max);
}

} // namespace SORREL

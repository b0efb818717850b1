/* A video file's timing applied to a session: its length in samples, the
 * session's timecode rate following the file's when asked, the pull-up
 * reset, and the warnings for rates without a timecode format or that
 * still differ. */
#include <gtest/gtest.h>

#include <string>

#include "sorrel/session.h"
#include "sorrel/session_configuration.h"

#include "video/tests/dialogs/video_session_fixture.h"
#include "video/video_file_info.h"

using namespace video_test;

namespace {

// Runs pairs of session format and file rate through VideoFileInfo::apply_file_timing, then checks
// the returned timing, the session's configuration and the warning texts. The fixture saves the
// session's timecode format and puts it back, because each row overwrites it.
class VideoTimingTest : public VideoSessionTest
{
protected:
	void SetUp () override
	{
		VideoSessionTest::SetUp ();
		// Read after the base SetUp, since s comes from the base fixture.
		saved = s->config.get_timecode_format ();
	}
	void TearDown () override
	{
		// Restored before the base TearDown, while s is still in use.
		s->config.set_timecode_format (saved);
		s->config.set_video_pullup (0);
		VideoSessionTest::TearDown ();
	}
	Timecode::TimecodeFormat saved = Timecode::timecode_30;
};

} // namespace

TEST_F (VideoTimingTest, FileRatesAndTheSessionsTimecode)
{
	struct Case {
		Timecode::TimecodeFormat session;
		double file_fps;
		bool auto_fps;
		Timecode::TimecodeFormat after;
		// Independent of mismatch: 24.5 expects both, as the session stays at 25.
		bool unsupported;
		bool mismatch;
		char const* why;
	} const cases[] = {
		{ Timecode::timecode_25, 29.97, true, Timecode::timecode_2997drop, false, false, "follows the file" },
		{ Timecode::timecode_25, 24.5, true, Timecode::timecode_25, true, true, "no such format" },
		{ Timecode::timecode_25, 25.0, false, Timecode::timecode_25, false, false, "equal" },
		{ Timecode::timecode_23976, 23.976, false, Timecode::timecode_23976, false, false,
		  "two decimals compared" },
		{ Timecode::timecode_30, 25.0, false, Timecode::timecode_30, false, true, "left as it is" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		s->config.set_timecode_format (c.session);
		// Nonzero, so that a reset to 0 shows.
		s->config.set_video_pullup (4.1f);
		Warnings w;
		VideoFileInfo::Timing const t = VideoFileInfo::apply_file_timing (*s, c.file_fps, 250, 0.5, c.auto_fps);
		// The fraction is cut off, not rounded: 250 frames at 29.97 make 400400.4 samples, so
		// 400400.
		EXPECT_EQ ((int64_t) (250 * 48000 / c.file_fps), t.duration);
		EXPECT_EQ (24000, t.start_offset);
		EXPECT_EQ (c.after, s->config.get_timecode_format ());
		// The reset hangs on auto_fps alone: the 24.5 row loses its pull-up though its format
		// stays.
		EXPECT_FLOAT_EQ (c.auto_fps ? 0.f : 4.1f, s->config.get_video_pullup ());
		EXPECT_EQ (c.unsupported, w.all ().find ("Failed to set session-framerate") != std::string::npos)
			<< w.all ();
		EXPECT_EQ (c.mismatch, w.all ().find ("framerate is not equal") != std::string::npos) << w.all ();
	}
}

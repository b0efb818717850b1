/* The strip scale check of a running program: when it asks, which
 * question, and what each answer leaves in the configuration. */
#include <gtest/gtest.h>

#include "config/ui_configuration.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"

namespace {

class ScreenSizing : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		std::atexit ([] { remove_home (); });
		if (fresh_folders ("/tmp/mz-screensizing-XXXXXX")) {
			start_ui ();
		}
	}
};

} // namespace

TEST_F (ScreenSizing, OffersAScaleThatSuitsTheScreen)
{
	ASSERT_TRUE (ui);
	enum Answer { None, Ok = GTK_RESPONSE_OK, Never = GTK_RESPONSE_CANCEL };
	/* the question names this program */
	const char* const small = "MartenZeta has detected that your mixer strips\nmight be too small for your monitor";
	const char* const tall = "MartenZeta has detected that your mixer strips\nmight be too tall for your monitor";
	struct Case {
		const char* why;
		float suggested;
		double stored;
		bool warn;
		Answer answer;
		const char* asked; // a word of the question; 0 when none is asked
		double scale_after;
		bool tall_after;
		bool warn_after;
	} const cases[] = {
		{ "close enough", 1.04f, 1.0, true, None, 0, 1.0, true, true },
		{ "0.1 apart in single precision", 1.1f, 1.0, true, Ok, small, 1.1f, true, true },
		{ "rounded down to 0.05", 1.13f, 1.0, true, Ok, small, 1.1f, true, true },
		{ "smaller than stored", 0.95f, 1.0, true, Ok, tall, 0.95f, false, true },
		/* 18 * 0.05f would be 0.90000004, which the preferences' "90%" is not */
		{ "a step the preferences offer", 0.9f, 1.0, true, Ok, tall, 0.9f, false, true },
		{ "the same", 0.7f, 0.7, true, None, 0, 0.7, true, true },
		{ "never asked again", 0.8f, 1.0, false, None, 0, 1.0, true, false },
		{ "told never to ask", 0.8f, 1.0, true, Never, tall, 1.0, true, false },
	};
	UIConfiguration& config = UIConfiguration::instance ();
	for (Case const& c : cases) {
		config.set_marten_strip_scale (c.stored);
		config.set_marten_tall_strips (true);
		config.set_marten_screen_height_warning (c.warn);

		/* a question that should not come is closed, and seen */
		Answers answers;
		answers.steps = { { false, c.answer == None ? (int) GTK_RESPONSE_DELETE_EVENT : (int) c.answer } };
		answers.start ();
		ui->marten_screensizing (c.suggested);
		if (c.asked) {
			ASSERT_EQ (answers.texts.size (), 1u) << c.why;
			EXPECT_NE (answers.texts[0].find (c.asked), std::string::npos)
				<< c.why << ": " << answers.texts[0];
		} else {
			EXPECT_TRUE (answers.texts.empty ()) << c.why;
		}
		EXPECT_EQ (config.get_marten_strip_scale (), c.scale_after) << c.why;
		EXPECT_EQ (config.get_marten_tall_strips (), c.tall_after) << c.why;
		EXPECT_EQ (config.get_marten_screen_height_warning (), c.warn_after) << c.why;
	}
}

/* Start-up set-up: the user's language from the locale variables, the
 * environment outside a run tree, and the program's own fonts. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fontconfig/fontconfig.h>

#include "app/bundle_env.h"

namespace {

// A null member means the variable is absent from the environment, which the cases treat
// differently from a set value.
struct Env {
	const char* lc_all;
	const char* lc_messages;
	const char* lang;
	const char* language;
};

// A null value removes the variable, so nothing left by an earlier case survives; the 1 passed to
// setenv makes it overwrite.
void
set_or_unset (const char* name, const char* value)
{
	if (value) {
		setenv (name, value, 1);
	} else {
		unsetenv (name);
	}
}

// The placeholder lets a missing variable be compared like any other text, where building a
// std::string from getenv's null would be undefined.
std::string
get (const char* name)
{
	const char* v = getenv (name);
	return v ? v : "(unset)";
}

} // namespace

TEST (LanguagePreference, FromTheLocaleVariables)
{
	struct Case {
		Env before;
		const char* language;
		const char* lang;
		const char* why;
	};
	// In the second row "fr_CA.UTF-8" loses its encoding and becomes "fr_CA:fr", the region first
	// and then the bare language, while LANG keeps its own value.
	const Case cases[] = {
		{ { 0, 0, "de_DE.UTF-8", 0 }, "de_DE:de", "de_DE.UTF-8", "an existing LANG stays" },
		{ { "fr_CA.UTF-8", 0, "de_DE.UTF-8", 0 }, "fr_CA:fr", "de_DE.UTF-8", "LC_ALL comes first" },
		{ { 0, "ja_JP", 0, 0 }, "ja_JP:ja", "ja_JP", "LANG set when unset" },
		{ { 0, 0, "de_DE.UTF-8", "en" }, "en", "de_DE.UTF-8", "an existing LANGUAGE stays" },
		{ { 0, 0, "pt", 0 }, "pt", "pt", "a language without region" },
		{ { 0, 0, "C", 0 }, "(unset)", "C", "the C locale names no language" },
		{ { 0, 0, 0, 0 }, "(unset)", "(unset)", "nothing to go by" },
	};
	// The environment belongs to the whole process, so all four variables are written for each
	// case, null ones included.
	for (Case const& c : cases) {
		set_or_unset ("LC_ALL", c.before.lc_all);
		set_or_unset ("LC_MESSAGES", c.before.lc_messages);
		set_or_unset ("LANG", c.before.lang);
		set_or_unset ("LANGUAGE", c.before.language);
		// What the call prints is captured and dropped to keep it out of the test's output.
		testing::internal::CaptureStdout ();
		set_language_preference ();
		testing::internal::GetCapturedStdout ();
		EXPECT_EQ (c.language, get ("LANGUAGE")) << c.why;
		EXPECT_EQ (c.lang, get ("LANG")) << c.why;
	}
	// Later tests in this process start from the C locale, not from the values the program was
	// launched with.
	unsetenv ("LC_ALL");
	unsetenv ("LC_MESSAGES");
	unsetenv ("LANGUAGE");
	setenv ("LANG", "C", 1);
}

TEST (BundleEnvironment, NoRunTreeChangesNothing)
{
	/* the test program does not run from a run tree */
	EXPECT_EQ ("", bundle_contents_folder ());
	setenv ("LADSPA_PATH", "/somewhere", 1);
	unsetenv ("SORREL_BUNDLED");
	unsetenv ("SORREL_LOGGING");
	std::string localedir = "/built/in";
	char arg0[] = "prog";
	char* argv[] = { arg0, 0 };
	fixup_bundle_environment (1, argv, localedir);
	EXPECT_EQ ("/built/in", localedir);
	EXPECT_EQ ("/somewhere", get ("LADSPA_PATH"));
	EXPECT_EQ ("(unset)", get ("SUIL_MODULE_DIR"));
}

namespace {

// Counts the font files fontconfig lists for the family. The count is read before the set is
// destroyed, and the pattern and object set are released here too.
int
fonts_of_family (const char* family)
{
	FcPattern* pat = FcPatternBuild (nullptr, FC_FAMILY, FcTypeString, family, (char*) nullptr);
	FcObjectSet* os = FcObjectSetBuild (FC_FILE, (char*) nullptr);
	FcFontSet* fs = FcFontList (FcConfigGetCurrent (), pat, os);
	const int n = fs ? fs->nfont : 0;
	if (fs) {
		FcFontSetDestroy (fs);
	}
	FcObjectSetDestroy (os);
	FcPatternDestroy (pat);
	return n;
}

} // namespace

TEST (BundleEnvironment, ShippedFontsAreRegisteredByFamily)
{
	const char* res = getenv ("MZ_RESOURCES");
	ASSERT_NE (res, nullptr);
	ASSERT_TRUE (FcInit ());
	// Zero before loading is what lets the count of 1 below be credited to load_custom_fonts.
	EXPECT_EQ (fonts_of_family ("SorrelMono"), 0) << "not a system font";
	setenv ("SORREL_DATA_PATH", res, 1);
	testing::internal::CaptureStderr ();
	load_custom_fonts ();
	const std::string said = testing::internal::GetCapturedStderr ();
	unsetenv ("SORREL_DATA_PATH");
	EXPECT_EQ (said, "");
	EXPECT_EQ (fonts_of_family ("SorrelMono"), 1);
	EXPECT_EQ (fonts_of_family ("SorrelSans"), 1);
}

TEST (BundleEnvironment, MissingFontsAreNamedAndStartUpGoesOn)
{
	setenv ("SORREL_DATA_PATH", "/nonexistent", 1);
	testing::internal::CaptureStderr ();
	load_custom_fonts ();
	const std::string said = testing::internal::GetCapturedStderr ();
	unsetenv ("SORREL_DATA_PATH");
	// Both names in one output show that the first missing font does not end the loading.
	EXPECT_EQ (said, "Cannot find SorrelMono TrueType font\nCannot find SorrelSans TrueType font\n");
}

// lv2_bench_probe URI [SYMBOL=VALUE ...]: times one plug-in through the
// benchmark host and prints ns per stereo frame (48 kHz, 512-frame blocks).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lv2_bench_host.h"

int
main (int argc, char** argv)
{
	if (argc < 2) {
		std::fprintf (stderr, "usage: %s URI [SYMBOL=VALUE ...]\n", argv[0]);
		return 2;
	}
	mzbench::Lv2BenchHost host (argv[1]);
	if (!host.ok ()) {
		std::fprintf (stderr, "%s\n", host.error ().c_str ());
		return 1;
	}
	for (int i = 2; i < argc; ++i) {
		std::string arg = argv[i];
		const auto eq = arg.find ('=');
		if (eq == std::string::npos ||
		    !host.set_control (arg.substr (0, eq), std::strtof (arg.c_str () + eq + 1, nullptr))) {
			std::fprintf (stderr, "bad control: %s\n", argv[i]);
			return 1;
		}
	}
	std::printf ("%s %.2f ns/frame (%u instance%s)\n", argv[1], host.ns_per_frame (2000), host.instances (),
		     host.instances () == 1 ? "" : "s");
	return 0;
}

# A registry file as the platform layer finds it on disk: every key it holds
# listed through the registry calls, and the trees at its first two levels
# deleted as the plug-in's unload and the container's menu delete theirs.
me_fuzz_if(registryfile_fuzz SOURCES registryfile_fuzz.cc DEPS cv_core)

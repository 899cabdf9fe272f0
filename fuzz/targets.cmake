# The fuzz targets, one per reader; fuzz/fuzz_<name>.cpp each.
set(TERVIK_FUZZ_TARGETS image history csv_import json_import names bps ips ebp encounters
    encounter_files placements cli_args)

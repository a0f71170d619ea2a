{
	"patcher" : {
		"fileversion" : 1,
		"rect" : [ 100.0, 100.0, 720, 420 ],
		"boxes" : [
			{
				"box" : {
					"id" : "obj-1",
					"maxclass" : "comment",
					"text" : "Scrub: tbreader~ plays the file at the positions a line~ ramp gives; slow ramps scrub, fast ones play.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 10, 10, 640, 40 ]
				}
			},
			{
				"box" : {
					"id" : "obj-2",
					"maxclass" : "comment",
					"text" : "1. Turn audio on: click the loudspeaker.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 10, 60, 300, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-3",
					"maxclass" : "ezdac~",
					"text" : "",
					"numinlets" : 2,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 320, 50, 45, 45 ]
				}
			},
			{
				"box" : {
					"id" : "obj-4",
					"maxclass" : "newobj",
					"text" : "buffer~ tonbank-scrub drumLoop.aif",
					"numinlets" : 1,
					"numoutlets" : 2,
					"outlettype" : [ "float", "bang" ],
					"patching_rect" : [ 10, 100, 252, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-5",
					"maxclass" : "message",
					"text" : "reset, start",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 130, 98, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-6",
					"maxclass" : "comment",
					"text" : "When the file is loaded the reader reads all of it and starts.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 120, 130, 420, 40 ]
				}
			},
			{
				"box" : {
					"id" : "obj-7",
					"maxclass" : "newobj",
					"text" : "line~",
					"numinlets" : 2,
					"numoutlets" : 2,
					"outlettype" : [ "signal", "bang" ],
					"patching_rect" : [ 10, 300, 60, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-8",
					"maxclass" : "newobj",
					"text" : "tbreader~ 1 tonbank-scrub @units 1",
					"numinlets" : 1,
					"numoutlets" : 2,
					"outlettype" : [ "signal", "" ],
					"patching_rect" : [ 10, 340, 252, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-9",
					"maxclass" : "message",
					"text" : "0, 1 2000",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 160, 77, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-10",
					"maxclass" : "comment",
					"text" : "2. Play the whole file in two seconds (positions in fractions of the file, units 1).",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 180, 160, 420, 40 ]
				}
			},
			{
				"box" : {
					"id" : "obj-11",
					"maxclass" : "message",
					"text" : "1, 0 4000",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 190, 77, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-12",
					"maxclass" : "comment",
					"text" : "Backwards at half speed.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 180, 190, 420, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-13",
					"maxclass" : "message",
					"text" : "0.4, 0.6 3000",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 220, 105, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-14",
					"maxclass" : "comment",
					"text" : "Scrub slowly through the middle.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 180, 220, 420, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-15",
					"maxclass" : "message",
					"text" : "0.5",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 250, 35, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-16",
					"maxclass" : "comment",
					"text" : "Hold one place.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 180, 250, 420, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-17",
					"maxclass" : "message",
					"text" : "stop",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 280, 42, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-18",
					"maxclass" : "comment",
					"text" : "Stop the reader; start plays again.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 180, 280, 420, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-19",
					"maxclass" : "message",
					"text" : "start",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 310, 49, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-20",
					"maxclass" : "comment",
					"text" : "Start.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 180, 310, 420, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-21",
					"maxclass" : "newobj",
					"text" : "*~ 0.5",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "signal" ],
					"patching_rect" : [ 10, 375, 60, 22 ]
				}
			}
		],
		"lines" : [
			{
				"patchline" : {
					"source" : [ "obj-4", 1 ],
					"destination" : [ "obj-5", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-5", 0 ],
					"destination" : [ "obj-8", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-7", 0 ],
					"destination" : [ "obj-8", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-9", 0 ],
					"destination" : [ "obj-7", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-11", 0 ],
					"destination" : [ "obj-7", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-13", 0 ],
					"destination" : [ "obj-7", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-15", 0 ],
					"destination" : [ "obj-7", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-17", 0 ],
					"destination" : [ "obj-8", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-19", 0 ],
					"destination" : [ "obj-8", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-8", 0 ],
					"destination" : [ "obj-21", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-21", 0 ],
					"destination" : [ "obj-3", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-21", 0 ],
					"destination" : [ "obj-3", 1 ]
				}
			}
		]
	}
}

DELETE FROM 'c:\data\orders.dat' WHERE a <> 3
